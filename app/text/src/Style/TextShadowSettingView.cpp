/*
 * Shows the shadow page: a row of colour swatches above two rows of two sliders, for alpha, blur
 * and the two offsets. The chosen colour is kept in a member, while the other four values live
 * only in the sliders and are read back for each report. User input and updateShadow both end in
 * reportShadow, which sends the complete shadow through shadowChanged. The sliders accept touches
 * only while a colour is selected.
 */
#include <text/Style/TextShadowSettingView.h>

#include <text/Style/ColorsView.h>

#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>

#include <ui/ImageAssets.h>
#include <ui/ScrollView.h>

namespace text {

namespace {

constexpr double kSwatchRowHeight = 48;
constexpr double kSideInset = 16;
constexpr double kColumnGap = 18;
constexpr double kSliderHeight = 40;
constexpr double kFirstRowGap = 4;
constexpr double kSecondRowGap = 6;
constexpr double kContentBottomGap = 16;
constexpr float kOffsetMinimum = -0.5f;
constexpr float kOffsetMaximum = 0.5f;

} // namespace

TextShadowSettingView::TextShadowSettingView() = default;

TextShadowSettingView::TextShadowSettingView(const gfx::Rect& frame) : ui::View(frame) {}

// Absent values start at alpha 1, blur 0.5 and offset (0.1, 0.1). They are only stored here, and
// initialize moves them into the sliders.
TextShadowSettingView::TextShadowSettingView(std::optional<panels::ColorModel> color,
                                             std::optional<double> alpha, std::optional<double> blur,
                                             std::optional<gfx::Size> offset)
    : m_selectedColor(std::move(color)), m_initialAlpha(alpha.value_or(1.0)),
      m_initialBlur(blur.value_or(0.5)), m_initialOffset(offset.value_or(gfx::Size{0.1, 0.1})) {}

void TextShadowSettingView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    addSubview(m_scrollView);

    m_colorsView = ui::make<ColorsView>(m_selectedColor, true);
    // The closures given to the child view hold this view weakly, because the view owns the child
    // and a strong capture would form a cycle. The choice is allowed when the view is gone or no
    // canSelected is set.
    m_colorsView->canSelected = [weak = weakAs<TextShadowSettingView>()] {
        auto self = weak.lock();
        return !self || !self->canSelected || self->canSelected();
    };
    m_colorsView->hasSelectedColor = [weak = weakAs<TextShadowSettingView>()](const auto& color) {
        if (auto self = weak.lock()) {
            self->m_selectedColor = color;
            self->updateSliderState();
        }
    };
    m_scrollView->addSubview(m_colorsView);

    // The view member is a reference to the owning pointer, so the loop below fills the four
    // slider fields themselves and not copies.
    struct SliderSetup {
        std::shared_ptr<foundation::SliderWithTypeView>& view;
        const char* image;
        bool offset;
        double value;
        void (TextShadowSettingView::*action)();
    };
    const SliderSetup sliders[] = {
        {m_alphaSettingView, "edit_text_alpha", false, m_initialAlpha,
         &TextShadowSettingView::handleColorAlphaChanged},
        {m_blurSettingView, "edit_text_shadow_blur", false, m_initialBlur,
         &TextShadowSettingView::handleBlurChanged},
        {m_offsetXSettingView, "edit_text_shadow_offset_x", true, m_initialOffset.width,
         &TextShadowSettingView::handleOffsetChanged},
        {m_offsetYSettingView, "edit_text_shadow_offset_y", true, m_initialOffset.height,
         &TextShadowSettingView::handleOffsetChanged},
    };
    for (const SliderSetup& slider : sliders) {
        slider.view = ui::make<foundation::SliderWithTypeView>();
        slider.view->setImage(ui::ImageAssets::named(slider.image));
        // The offset range is set before the value, so that a negative offset such as -0.3 already
        // lies within the slider's limits when it arrives.
        if (slider.offset) {
            slider.view->sliderView()->setMinimumValue(kOffsetMinimum);
            slider.view->sliderView()->setMaximumValue(kOffsetMaximum);
        }
        slider.view->setSliderValue(static_cast<float>(slider.value));
        slider.view->sliderView()->addTarget(*this, slider.action, ui::ControlEvent::ValueChanged);
        m_scrollView->addSubview(slider.view);
    }

    // The creator sets shadowChanged afterwards: this reports nothing.
    updateSliderState();
}

// Overwrites the page from outside; initialize must have run, since the child views are used
// unchecked. The colour is replaced even by none, which disables the sliders, whereas an absent
// alpha, blur or offset leaves its slider as it is.
void TextShadowSettingView::updateShadow(std::optional<panels::ColorModel> color, std::optional<double> alpha,
                                         std::optional<double> blur, std::optional<gfx::Size> offset) {
    m_selectedColor = color;
    m_colorsView->selectColor(std::move(color));
    if (alpha)
        m_alphaSettingView->setSliderValue(static_cast<float>(*alpha));
    if (blur)
        m_blurSettingView->setSliderValue(static_cast<float>(*blur));
    if (offset) {
        m_offsetXSettingView->setSliderValue(static_cast<float>(offset->width));
        m_offsetYSettingView->setSliderValue(static_cast<float>(offset->height));
    }
    // Reports once, after all the sliders are set, so the listener does not get a mix of old and
    // new values from this call.
    updateSliderState();
}

void TextShadowSettingView::handleColorAlphaChanged() {
    reportShadow();
}

void TextShadowSettingView::handleBlurChanged() {
    reportShadow();
}

void TextShadowSettingView::handleOffsetChanged() {
    reportShadow();
}

// Runs after each change of colour. With no colour the sliders are locked but keep their values,
// and the report still goes out, so the listener learns that the shadow colour was removed.
void TextShadowSettingView::updateSliderState() {
    const bool enabled = m_selectedColor.has_value();
    for (const auto* view :
         {&m_alphaSettingView, &m_blurSettingView, &m_offsetXSettingView, &m_offsetYSettingView})
        (*view)->setUserInteractionEnabled(enabled);
    reportShadow();
}

void TextShadowSettingView::reportShadow() {
    if (!shadowChanged)
        return;
    // Keeps the view alive during the call, in case the closure drops the last other reference to
    // it.
    auto self = sharedAs<TextShadowSettingView>();
    shadowChanged(m_selectedColor, double(m_alphaSettingView->sliderView()->value()),
                  double(m_blurSettingView->sliderView()->value()),
                  gfx::Size{double(m_offsetXSettingView->sliderView()->value()),
                            double(m_offsetYSettingView->sliderView()->value())});
}

void TextShadowSettingView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_scrollView->setFrame(b);
    m_colorsView->setFrame({0, 0, b.size.width, kSwatchRowHeight});
    // Two equal columns share what the insets and the gap leave: at width 375 each is (375 - 32 -
    // 18) / 2 = 162.5 wide, and the second starts at 196.5.
    const double sliderWidth = (b.size.width - 2 * kSideInset - kColumnGap) / 2;
    const double firstTop = m_colorsView->frame().maxY() + kFirstRowGap;
    m_alphaSettingView->setFrame({kSideInset, firstTop, sliderWidth, kSliderHeight});
    m_blurSettingView->setFrame(
        {m_alphaSettingView->frame().maxX() + kColumnGap, firstTop, sliderWidth, kSliderHeight});
    const double secondTop = m_blurSettingView->frame().maxY() + kSecondRowGap;
    m_offsetXSettingView->setFrame({kSideInset, secondTop, sliderWidth, kSliderHeight});
    m_offsetYSettingView->setFrame(
        {m_offsetXSettingView->frame().maxX() + kColumnGap, secondTop, sliderWidth, kSliderHeight});
    // The rows start at 52 and 98, so the content is 98 + 40 + 16 = 154 high whatever the view's
    // height, and a shorter view scrolls.
    m_scrollView->setContentSize({b.size.width, m_offsetYSettingView->frame().maxY() + kContentBottomGap});
}

} // namespace text
