/*
 * Assembles the text style panel: a row of presets, a tab bar, and one settings page at a time
 * below them. The text colour page is built at once and its frame serves as the model for the
 * others, which are built when their tab is first chosen. Each page starts from the stored style
 * and reports edits through its own closure. A preset instead updates every page built so far,
 * replaces the stored style and is reported as a whole.
 */
#include <text/Style/TextStyleView.h>

#include <text/Style/BackgroundColorSettingView.h>
#include <text/Style/ColorsView.h>
#include <text/Style/InnerTextStyleView.h>
#include <text/Style/TextAlignmentSettingView.h>
#include <text/Style/TextColorSettingView.h>
#include <text/Style/TextOutlineSettingView.h>
#include <text/Style/TextShadowSettingView.h>
#include <text/Style/TextStyleTypeView.h>

#include <foundation/ColorUtilities.h>

namespace text {

namespace {

constexpr double kPresetRowHeight = 80;
constexpr double kGap = 12;
constexpr double kTabBarHeight = 26;
constexpr double kPresetShadowAlpha = 0.5;
constexpr double kPresetShadowOffsetX = 0.1;
constexpr double kDefaultShadowOffsetY = 0.1;

} // namespace

TextStyleView::TextStyleView() = default;

TextStyleView::TextStyleView(const gfx::Rect& frame) : ui::View(frame) {}

TextStyleView::TextStyleView(std::optional<TextStyleModel> textStyle) : m_textStyle(std::move(textStyle)) {}

void TextStyleView::initialize() {
    ui::View::initialize();
    setupUI();
}

void TextStyleView::setupUI() {
    setBackgroundColor(foundation::ColorUtilities::background5());

    m_innerTextStyleView = ui::make<InnerTextStyleView>();
    m_innerTextStyleView->hasSelectedTextStyle =
        [weak = weakAs<TextStyleView>()](const InnerTextStyleModel& preset) {
            if (auto self = weak.lock())
                self->applyInnerTextStyle(preset);
        };
    addSubview(m_innerTextStyleView);

    m_textStyleTypeView = ui::make<TextStyleTypeView>();
    m_textStyleTypeView->textStyleTypeChanged = [weak = weakAs<TextStyleView>()](TextStyleType type) {
        if (auto self = weak.lock())
            self->switchStyleType(type);
    };
    addSubview(m_textStyleTypeView);

    // The conditional yields a temporary copy of the optional, and the const reference keeps that
    // copy alive to the end of the function. The show methods below use the same form.
    const auto& fill = m_textStyle ? m_textStyle->textColor : std::nullopt;
    m_textColorSettingView = ui::make<TextColorSettingView>(fill ? std::optional(fill->color) : std::nullopt,
                                                            fill ? std::optional(fill->alpha) : std::nullopt);
    addSubview(m_textColorSettingView);
}

// Passes the check to the pages that exist and keeps it for those built later. It needs the
// children from setupUI, so it must be called after initialize.
void TextStyleView::setCanSelected(std::function<bool()> canSelected) {
    m_canSelected = std::move(canSelected);
    m_innerTextStyleView->canSelected = m_canSelected;
    m_textColorSettingView->canSelected = m_canSelected;
    if (m_outlineSettingView)
        m_outlineSettingView->canSelected = m_canSelected;
    if (m_backgroundColorSettingView)
        m_backgroundColorSettingView->canSelected = m_canSelected;
    if (m_shadowSettingView)
        m_shadowSettingView->canSelected = m_canSelected;
}

void TextStyleView::setTextColorChanged(ColorChanged changed) {
    m_textColorChanged = changed;
    m_textColorSettingView->colorChanged = std::move(changed);
}

// Shows the page for the chosen tab and hides the others. Each show method runs before the
// matching pointer is tested, so a page built just now is covered as well. The text colour page is
// only hidden, not removed, because its frame is still needed.
void TextStyleView::switchStyleType(TextStyleType type) {
    m_textColorSettingView->setHidden(type != TextStyleType::textColor);
    if (type == TextStyleType::outline)
        showOutlineSetting();
    if (m_outlineSettingView)
        m_outlineSettingView->setHidden(type != TextStyleType::outline);
    if (type == TextStyleType::backgroundColor)
        showBackgroundSetting();
    if (m_backgroundColorSettingView)
        m_backgroundColorSettingView->setHidden(type != TextStyleType::backgroundColor);
    if (type == TextStyleType::shadow)
        showShadowSetting();
    if (m_shadowSettingView)
        m_shadowSettingView->setHidden(type != TextStyleType::shadow);
    if (type == TextStyleType::textAlign)
        showAlignmentSetting();
    if (m_textAlignmentSettingView)
        m_textAlignmentSettingView->setHidden(type != TextStyleType::textAlign);
}

// Builds the page on first use from the stored style, and on later visits only places it again. A
// preset applied before the first visit is not lost, because applyInnerTextStyle has put it into
// m_textStyle by then.
void TextStyleView::showOutlineSetting() {
    if (!m_outlineSettingView) {
        const auto& outline = m_textStyle ? m_textStyle->outline : std::nullopt;
        m_outlineSettingView = ui::make<TextOutlineSettingView>(
            outline ? outline->color : std::nullopt, outline ? std::optional(outline->width) : std::nullopt);
        m_outlineSettingView->canSelected = m_canSelected;
        // The closure is copied at this moment, so outLineChanged has to be set before the tab is
        // first opened; assigning it later does not reach a page already built. The background,
        // shadow and alignment pages follow the same rule.
        m_outlineSettingView->outlineChanged = outLineChanged;
        addSubview(m_outlineSettingView);
    }
    // Takes the place of the text colour page, as a new page gets no frame until the next layout
    // pass otherwise.
    m_outlineSettingView->setFrame(m_textColorSettingView->frame());
}

void TextStyleView::showBackgroundSetting() {
    if (!m_backgroundColorSettingView) {
        const auto& background = m_textStyle ? m_textStyle->backgroundColor : std::nullopt;
        m_backgroundColorSettingView = ui::make<BackgroundColorSettingView>(
            background ? background->color : std::nullopt,
            background ? std::optional(background->alpha) : std::nullopt);
        m_backgroundColorSettingView->canSelected = m_canSelected;
        m_backgroundColorSettingView->colorChanged = backgroundColorChanged;
        addSubview(m_backgroundColorSettingView);
    }
    m_backgroundColorSettingView->setFrame(m_textColorSettingView->frame());
}

void TextStyleView::showShadowSetting() {
    if (!m_shadowSettingView) {
        const auto& shadow = m_textStyle ? m_textStyle->shadow : std::nullopt;
        // With no stored shadow, alpha is passed as 1, while blur and offset are passed as absent
        // and get the page's own defaults, 0.5 and (0.1, 0.1).
        m_shadowSettingView = ui::make<TextShadowSettingView>(
            shadow ? shadow->color : std::nullopt, shadow ? shadow->alpha : 1.0,
            shadow ? std::optional(shadow->blur) : std::nullopt,
            shadow ? std::optional(shadow->offset) : std::nullopt);
        m_shadowSettingView->canSelected = m_canSelected;
        m_shadowSettingView->shadowChanged = shadowChanged;
        addSubview(m_shadowSettingView);
    }
    m_shadowSettingView->setFrame(m_textColorSettingView->frame());
}

void TextStyleView::showAlignmentSetting() {
    if (!m_textAlignmentSettingView) {
        // A missing style is replaced by a default TextStyleModel, so the fields can be read
        // without further checks; unset flags count as off.
        const TextStyleModel style = m_textStyle.value_or(TextStyleModel{});
        m_textAlignmentSettingView = ui::make<TextAlignmentSettingView>(
            style.alignment, style.bold.value_or(false), style.italic.value_or(false),
            style.underLine.value_or(false), style.middleLine.value_or(false), style.wordSpace,
            style.lineSpace);
        m_textAlignmentSettingView->setTextAlignmentChanged(textAlignmentChanged);
        m_textAlignmentSettingView->textBoldChanged = textBoldChanged;
        m_textAlignmentSettingView->textItalicChanged = textItalicChanged;
        m_textAlignmentSettingView->textUnderLineChanged = textUnderLineChanged;
        m_textAlignmentSettingView->textMiddleLineChanged = textMiddleLineChanged;
        m_textAlignmentSettingView->textWordSpaceChanged = textWordSpaceChanged;
        m_textAlignmentSettingView->textLineSpaceChanged = textLineSpaceChanged;
        addSubview(m_textAlignmentSettingView);
    }
    m_textAlignmentSettingView->setFrame(m_textColorSettingView->frame());
}

// Brings the built pages in line with the preset, then stores the style and reports it. Pages may
// report on their own along the way: updateShadow, for one, calls shadowChanged before
// textStyleChanged is reached here.
void TextStyleView::applyInnerTextStyle(const InnerTextStyleModel& preset) {
    // Keeps this view alive to the end, since any of the closures called on the way may drop its
    // owner.
    auto self = sharedAs<TextStyleView>();
    const TextStyleModel style = TextStyleModel::preset(preset);

    // The text colour can be read unchecked because TextStyleModel::preset fills it in, with white
    // if the preset names none.
    const panels::ColorModel fill = style.textColor->color;
    m_textColorSettingView->colorsView()->selectColor(fill);
    m_textColorSettingView->setSliderValue(1.0);
    m_textColorSettingView->updateColor(fill);

    // A page not built yet is skipped, as it will read the style stored below when it opens. A
    // preset without an outline clears the colour selection here, and without an outline width the
    // slider stays where it was.
    if (m_outlineSettingView) {
        const auto outline = style.outline ? style.outline->color : std::nullopt;
        m_outlineSettingView->colorsView()->selectColor(outline);
        if (preset.outlineWidth)
            m_outlineSettingView->setSliderValue(*preset.outlineWidth);
        m_outlineSettingView->updateOutline(outline);
    }

    if (m_backgroundColorSettingView) {
        const auto background = style.backgroundColor ? style.backgroundColor->color : std::nullopt;
        m_backgroundColorSettingView->colorsView()->selectColor(background);
        // The opacity slider goes back to full only when there is a background colour to show;
        // otherwise just the selection is cleared.
        if (background)
            m_backgroundColorSettingView->setSliderValue(1.0);
        m_backgroundColorSettingView->updateColor(background);
    }

    if (m_shadowSettingView) {
        // The page always gets the offset the text gets, (0.1, the preset's or 0.1), so that it never
        // shows an older one.
        m_shadowSettingView->updateShadow(
            style.shadow->color, kPresetShadowAlpha, style.shadow->blur,
            gfx::Size{kPresetShadowOffsetX, preset.shadowOffsetY.value_or(kDefaultShadowOffsetY)});
    }

    // These are the values the preset style has too: alignment 1 and both spacings 0, with the
    // four style flags off.
    if (m_textAlignmentSettingView)
        m_textAlignmentSettingView->updateAlignment(1, false, false, false, false, 0, 0);

    // Stored before the report, so that pages built during or after the closure start from the new
    // style.
    m_textStyle = style;
    if (textStyleChanged)
        textStyleChanged(style);
}

void TextStyleView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_innerTextStyleView->setFrame({0, 0, b.size.width, kPresetRowHeight});
    m_textStyleTypeView->setFrame(
        {0, m_innerTextStyleView->frame().maxY() + kGap, b.size.width, kTabBarHeight});
    // The presets take 0 to 80 and the tab bar 92 to 118, so the page starts at 130. In a view 400
    // high it gets the remaining 270.
    const double top = m_textStyleTypeView->frame().maxY() + kGap;
    m_textColorSettingView->setFrame({0, top, b.size.width, b.size.height - top});
    const gfx::Rect page = m_textColorSettingView->frame();
    // Pages that were never opened are null here and are skipped; they take this same frame when
    // they are built.
    for (ui::View* other :
         std::initializer_list<ui::View*>{m_outlineSettingView.get(), m_backgroundColorSettingView.get(),
                                          m_shadowSettingView.get(), m_textAlignmentSettingView.get()})
        if (other)
            other->setFrame(page);
}

} // namespace text
