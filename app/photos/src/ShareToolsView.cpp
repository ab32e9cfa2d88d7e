/*
 * Shows a row of tinted share buttons in a scroll view and reports the chosen target through
 * m_share. initialize makes one button per entry of shareTypes and tags it with its index,
 * layoutSubviews spaces the buttons with pitch, and a click turns the tag back into a target
 * through the same list.
 */
#include <photos/ShareToolsView.h>

#include <foundation/ColorUtilities.h>

#include <ui/Button.h>
#include <ui/ScrollView.h>

#include <gfx/Image.h>

namespace photos {

namespace {

constexpr double kButtonSize = 41;
constexpr double kDefaultPitch = 45;
constexpr double kEdge = 5;

} // namespace

const std::vector<SharePlatformType>& ShareToolsView::shareTypes() {
    using enum SharePlatformType;
    static const std::vector<SharePlatformType> types{other,     instagram, whatsApp, facebook,
                                                      messenger, twitter,   email,    print};
    return types;
}

// Spreads the buttons over the width while the gap stays at 4 or more, and otherwise falls back to
// a fixed step. Eight buttons in a width of 375 leave 37 for seven gaps, so the step is about
// 46.29; a width of 320 leaves -18, so the step is 45.
double ShareToolsView::pitch(double width, std::size_t count) {
    // One button would make the divisor below zero, and a count of zero would wrap around in the
    // unsigned subtraction.
    if (count <= 1)
        return kDefaultPitch;
    const double gap = (width - 2 * kEdge - double(count) * kButtonSize) / double(count - 1);
    return gap >= 4 ? gap + kButtonSize : kDefaultPitch;
}

void ShareToolsView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    addSubview(m_scrollView);
    const auto tint = foundation::ColorUtilities::dynamic(foundation::ColorUtilities::fromHex("#C9C9C9"),
                                                          foundation::ColorUtilities::fromHex("#565656"));
    const auto& types = shareTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        auto button = ui::make<ui::Button>(ui::Button::Type::Custom);
        button->setTag(static_cast<int>(i));
        button->setTintColor(tint);
        if (auto icon = image(types[i]))
            button->setImage(icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                             ui::ControlState::Normal);
        m_scrollView->addSubview(button);
        button->addTarget(*this, &ShareToolsView::handleButtonClick, ui::ControlEvent::TouchUpInside);
        m_buttons.push_back(std::move(button));
    }
}

void ShareToolsView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto area = bounds();
    m_scrollView->setFrame(area);
    const double step = pitch(area.size.width, m_buttons.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame({kEdge + step * double(i), 0, kButtonSize, kButtonSize});
    // The scroll view spans every button, so a narrow row still reaches the last targets.
    const double extent =
        m_buttons.empty() ? 0 : kEdge + step * double(m_buttons.size() - 1) + kButtonSize + kEdge;
    // At a step of 45, eight buttons need 5 + 315 + 41 + 5 = 366, so a view 320 wide has 46 left
    // to scroll.
    m_scrollView->setContentSize({extent, kButtonSize});
}

void ShareToolsView::handleButtonClick(ui::Control& sender) {
    const int tag = sender.tag();
    // Negative tags are refused before the cast to size_t, which would turn them into huge
    // indexes.
    if (tag < 0 || tag >= static_cast<int>(shareTypes().size()) || !m_share)
        return;
    m_share(shareTypes()[static_cast<std::size_t>(tag)]);
}

} // namespace photos
