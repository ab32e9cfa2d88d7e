/*
 * Puts alignment buttons, attribute toggles and two spacing sliders on one scrolling page and
 * passes each kind of change to its own callback. Values given to the constructor wait in
 * m_initial until initialize has built the controls and hands them to updateAlignment, which can
 * also refresh the page later. The sliders hold a fraction of maxWordSpace or maxLineSpace,
 * converted on the way in and out. The alignment callback is handed down to its child view, while
 * the others are looked up when a change arrives.
 */
#include <text/Style/TextAlignmentSettingView.h>

#include <text/Style/TextAlignmentView.h>
#include <text/Style/TextAttributeView.h>

#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>

#include <ui/ImageAssets.h>
#include <ui/ScrollView.h>

#include <vector>

namespace text {

namespace {

constexpr double kSideInset = 16;
constexpr double kRowTop = 10;
constexpr double kAlignmentRowWidth = 134;
constexpr double kRowHeight = 30;
constexpr double kSliderTopGap = 14;
constexpr double kSliderHeight = 40;
// The sliders' widths leave 24 points between them; they are placed 23 apart.
constexpr double kSliderWidthGap = 24;
constexpr double kSliderGap = 23;
constexpr double kContentBottomGap = 8;

} // namespace

TextAlignmentSettingView::TextAlignmentSettingView() = default;

TextAlignmentSettingView::TextAlignmentSettingView(const gfx::Rect& frame) : ui::View(frame) {}

// Missing values become alignment 1 and a spacing of 0.
TextAlignmentSettingView::TextAlignmentSettingView(std::optional<int> alignment, bool bold, bool italic,
                                                   bool underLine, bool middleLine,
                                                   std::optional<double> wordSpace,
                                                   std::optional<double> lineSpace)
    : m_initial{alignment.value_or(1), bold, italic, underLine, middleLine, wordSpace.value_or(0),
                lineSpace.value_or(0)} {}

void TextAlignmentSettingView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    addSubview(m_scrollView);

    m_textAlignmentView = ui::make<TextAlignmentView>();
    m_scrollView->addSubview(m_textAlignmentView);

    m_textAttributeView = ui::make<TextAttributeView>();
    // Captured weakly, because the page owns the view that stores this callback.
    m_textAttributeView->textAttributeChanged =
        [weak = weakAs<TextAlignmentSettingView>()](TextAttributeType type, bool on) {
            auto self = weak.lock();
            if (!self)
                return;
            // A type that matches none of the three tests counts as italic. The reference points
            // into the page, which the strong pointer above keeps alive during the call.
            const auto& report = type == TextAttributeType::middleLine  ? self->textMiddleLineChanged
                                 : type == TextAttributeType::underLine ? self->textUnderLineChanged
                                 : type == TextAttributeType::bold      ? self->textBoldChanged
                                                                        : self->textItalicChanged;
            if (report)
                report(on);
        };
    m_scrollView->addSubview(m_textAttributeView);

    m_wordSpaceSlider = ui::make<foundation::SliderWithTypeView>();
    m_wordSpaceSlider->setImage(ui::ImageAssets::named("edit_text_word_space"));
    m_wordSpaceSlider->sliderView()->addTarget(*this, &TextAlignmentSettingView::handleWordSpaceChanged,
                                               ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_wordSpaceSlider);
    m_lineSpaceSlider = ui::make<foundation::SliderWithTypeView>();
    m_lineSpaceSlider->setImage(ui::ImageAssets::named("edit_text_line_height"));
    m_lineSpaceSlider->sliderView()->addTarget(*this, &TextAlignmentSettingView::handleLineHeightChanged,
                                               ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_lineSpaceSlider);

    // Comes last, because updateAlignment writes to all four controls.
    updateAlignment(m_initial.alignment, m_initial.bold, m_initial.italic, m_initial.underLine,
                    m_initial.middleLine, m_initial.wordSpace, m_initial.lineSpace);
}

// Call after initialize, as it writes to the alignment view at once. That view gets its own copy
// and is the one that calls it, so a new callback has to be set through here to take effect.
void TextAlignmentSettingView::setTextAlignmentChanged(std::function<void(int)> changed) {
    m_textAlignmentChanged = changed;
    m_textAlignmentView->textAlignmentChanged = std::move(changed);
}

// Shows the given state. The alignment and attribute buttons change without calling back. Needs
// the controls from initialize.
void TextAlignmentSettingView::updateAlignment(int alignment, bool bold, bool italic, bool underLine,
                                               bool middleLine, double wordSpace, double lineSpace) {
    m_textAlignmentView->setDefaultAlignment(alignment);
    std::vector<TextAttributeType> attributes;
    if (bold)
        attributes.push_back(TextAttributeType::bold);
    if (italic)
        attributes.push_back(TextAttributeType::italic);
    if (underLine)
        attributes.push_back(TextAttributeType::underLine);
    if (middleLine)
        attributes.push_back(TextAttributeType::middleLine);
    m_textAttributeView->setDefaultAttributes(std::move(attributes));
    // Makes the buttons show the list just set; without it they would keep their former look.
    m_textAttributeView->updateButtons();
    // A spacing of half maxWordSpace puts the slider at 0.5. The handlers below multiply by the
    // same maximum, so both directions must use the same constant.
    m_wordSpaceSlider->setSliderValue(static_cast<float>(wordSpace / maxWordSpace));
    m_lineSpaceSlider->setSliderValue(static_cast<float>(lineSpace / maxLineSpace));
}

// Turns the slider's fraction back into a spacing: 0.5 is reported as half of maxWordSpace.
void TextAlignmentSettingView::handleWordSpaceChanged() {
    if (textWordSpaceChanged)
        textWordSpaceChanged(double(m_wordSpaceSlider->sliderView()->value() * maxWordSpace));
}

void TextAlignmentSettingView::handleLineHeightChanged() {
    if (textLineSpaceChanged)
        textLineSpaceChanged(double(m_lineSpaceSlider->sliderView()->value() * maxLineSpace));
}

void TextAlignmentSettingView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    const double w = b.size.width;
    m_scrollView->setFrame(b);
    m_textAlignmentView->setFrame({kSideInset, kRowTop, kAlignmentRowWidth, kRowHeight});
    // The toggles take the right half, from 187.5 at a width of 375, well clear of the alignment
    // row, which ends at 16 + 134 = 150.
    m_textAttributeView->setFrame({w / 2, kRowTop, w / 2, kRowHeight});
    // At a width of 375 this is (375 - 32 - 24) / 2 = 159.5. The first slider ends at 175.5 and
    // the second runs from 198.5 to 358, one point short of the side inset at 359.
    const double sliderWidth = (w - 2 * kSideInset - kSliderWidthGap) / 2;
    const double top = m_textAlignmentView->frame().maxY() + kSliderTopGap;
    m_wordSpaceSlider->setFrame({kSideInset, top, sliderWidth, kSliderHeight});
    m_lineSpaceSlider->setFrame(
        {m_wordSpaceSlider->frame().maxX() + kSliderGap, top, sliderWidth, kSliderHeight});
    // The content is 10 + 30 + 14 + 40 + 8 = 102 points high at any width, so a lower view
    // scrolls.
    m_scrollView->setContentSize({w, m_lineSpaceSlider->frame().maxY() + kContentBottomGap});
}

} // namespace text
