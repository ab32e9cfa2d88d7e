/*
 * Shows a row of alignment buttons of which one at most is selected. A button's tag is its index
 * into both alignments and kImages, so the two must keep the same order and kImages needs an entry
 * for each alignment. m_selectedButton remembers the selected one: setDefaultAlignment sets it
 * silently, while a tap moves it and reports the new alignment.
 */
#include <text/Style/TextAlignmentView.h>

#include <ui/Button.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>

#include <gfx/Image.h>

#include <iterator>

namespace text {

namespace {

constexpr double kSideInset = 10;
constexpr double kCornerRadius = 4;
const char* const kImages[] = {"edit_text_align_left", "edit_text_align_center", "edit_text_align_right"};

} // namespace

void TextAlignmentView::initialize() {
    ui::View::initialize();
    setBackgroundColor(gfx::Color::grey(0.96));
    layer()->setCornerRadius(kCornerRadius);
    for (int tag = 0; tag < static_cast<int>(std::size(alignments)); ++tag) {
        auto button = ui::make<ui::Button>(ui::Button::Type::Custom);
        button->setTag(tag);
        if (auto image = ui::ImageAssets::named(kImages[tag])) {
            // Grey while not chosen; the chosen one shows its own colours.
            button->setImage(image->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate),
                             ui::ControlState::Normal);
            button->setImage(image->withRenderingMode(gfx::Image::RenderingMode::AlwaysOriginal),
                             ui::ControlState::Selected);
        }
        button->setTintColor(gfx::Color::grey(0.5));
        button->addTarget(*this, &TextAlignmentView::handleButtonClick, ui::ControlEvent::TouchUpInside);
        addSubview(button);
        m_buttons.push_back(std::move(button));
    }
}

// An empty value, or one that isn't in alignments, leaves no button selected.
void TextAlignmentView::setDefaultAlignment(std::optional<int> alignment) {
    m_defaultAlignment = alignment;
    m_selectedButton.reset();
    for (const auto& button : m_buttons) {
        const bool chosen = alignment && alignments[button->tag()] == *alignment;
        button->setSelected(chosen);
        if (chosen)
            m_selectedButton = button;
    }
}

void TextAlignmentView::handleButtonClick(ui::Button& button) {
    auto tapped = button.sharedAs<ui::Button>();
    // A tap on the chosen button does nothing: it can't be switched off and isn't reported again.
    if (tapped == m_selectedButton)
        return;
    if (m_selectedButton)
        m_selectedButton->setSelected(false);
    tapped->setSelected(true);
    m_selectedButton = tapped;
    const int tag = tapped->tag();
    if (tag >= 0 && tag < static_cast<int>(std::size(alignments)) && textAlignmentChanged) {
        // The selection has already moved when the host is called, and self keeps the view alive
        // should the host let go of it.
        auto self = sharedAs<TextAlignmentView>();
        textAlignmentChanged(alignments[tag]);
    }
}

void TextAlignmentView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    // Three buttons in a width of 134 get (134 - 20) / 3 = 38 each and start at 10, 48 and 86.
    const double width = (b.size.width - 2 * kSideInset) / static_cast<double>(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame({kSideInset + static_cast<double>(i) * width, 0, width, b.size.height});
}

} // namespace text
