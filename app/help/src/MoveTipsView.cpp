/*
 * Shows a tinted icon and a one-line hint as a group around the view's centre. The label is sized
 * when its text changes, and layoutSubviews then positions the label and hangs the icon on its
 * left edge.
 */
#include <help/MoveTipsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/Image.h>

namespace help {

namespace {

constexpr gfx::Size kIconSize{24, 24};
// The text sits this far right of the centre, the icon's centre this far left of the text.
constexpr double kTextShift = 12;
// The gap runs to the icon's centre: less half of its 24 points, 8 points stay free between icon
// and text.
constexpr double kIconGap = 20;

// One line as long as the text needs, whatever width the label had.
void fitToText(ui::Label& label) {
    label.setBounds({{0, 0}, label.sizeThatFits({0, 0})});
}

} // namespace

void MoveTipsView::initialize() {
    ui::View::initialize();
    setupUI();
}

void MoveTipsView::setupUI() {
    auto icon = ui::ImageAssets::named("edit_shadow_move_tip");
    // Template rendering lets the tint colour replace the image's own colours; a missing asset
    // leaves the image view empty.
    m_imageView = ui::make<ui::ImageView>(
        icon ? icon->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate) : nullptr);
    m_imageView->setTintColor(foundation::ColorUtilities::text1());
    m_imageView->setBounds({{0, 0}, kIconSize});
    addSubview(m_imageView);

    m_label = ui::make<ui::Label>();
    m_label->setText(foundation::LanguageUtil::stringWithKey("text_shadow_move_guid"));
    m_label->setTextColor(foundation::ColorUtilities::text1());
    m_label->setFont(foundation::ScreenFonts::regular(16));
    fitToText(*m_label);
    addSubview(m_label);
}

void MoveTipsView::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    // No title is shown as empty text, while m_title keeps the difference between none and empty.
    m_label->setText(m_title.value_or(""));
    fitToText(*m_label);
    // A new text width moves the icon too, so the layout is run at once instead of waiting for the
    // next pass.
    setNeedsLayout();
    layoutIfNeeded();
}

void MoveTipsView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Size size = bounds().size;
    // The label goes first because the icon reads its frame. In a 200-point view a 100-point label
    // is centred at 112 and starts at 62, which puts the icon's centre at 42.
    m_label->setCenter({size.width / 2 + kTextShift, size.height / 2});
    m_imageView->setCenter({m_label->frame().minX() - kIconGap, size.height / 2});
}

} // namespace help
