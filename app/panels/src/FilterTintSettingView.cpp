/*
 * Controls the sheet that edits the highlight and shadow tints held in adjust. The selected tab
 * decides which tint the swatches and the slider write to, and after each edit the whole model
 * goes out through valueChanged. In the other direction, selectTab loads the stored tint into the
 * controls. Confirm closes and keeps what was reported, while close reports defaultAdjust before
 * finishing. The view fields must be filled before setupUI runs, since it stops early without
 * them.
 */
#include <panels/FilterTintSettingView.h>

#include <panels/ColorTintButton.h>
#include <panels/FilterTintColorView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Layer.h>

#include <algorithm>
#include <cctype>

namespace panels {

namespace {

constexpr double kTabAnimationDuration = 0.25;
constexpr double kIdleTabGrey = 0.6;
constexpr double kIntensityForColor = 0.5;

// Zero intensity stands for no tint. The colours are written without "#", so they match no swatch
// and the none button is selected for them.
const ColorTint kNeutralShadow{0, "000000"};
const ColorTint kNeutralHighlight{0, "FFFFFF"};

// Goes through unsigned char because std::toupper is undefined for negative values, which bytes
// outside ASCII can have as plain char.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

// Has seven entries, like shadowColors. The lengths should stay equal, because the swatch view
// builds its buttons once from this list and then repaints them for either tab.
const std::vector<std::string>& FilterTintSettingView::highlightColors() {
    static const std::vector<std::string> kColors{"#EF9286", "#EACEA2", "#f2E17C", "#A4EDAE",
                                                  "#89DCE5", "#2E8BC8", "#CD98E5"};
    return kColors;
}

const std::vector<std::string>& FilterTintSettingView::shadowColors() {
    static const std::vector<std::string> kColors{"#FF4D4D", "#F48022", "#FFCD00", "#81D281",
                                                  "#71C5D6", "#0072BC", "#662D91"};
    return kColors;
}

// Created on first use. placeIndicator reads the member directly, so a layout pass before setup
// does not create it.
const std::shared_ptr<ui::View>& FilterTintSettingView::underLineView() {
    if (!m_underLineView) {
        m_underLineView = ui::make<ui::View>();
        m_underLineView->setBackgroundColor(foundation::ColorUtilities::mainColor());
        m_underLineView->setBounds({0, 0, kIndicatorWidth, kIndicatorHeight});
        m_underLineView->layer()->setCornerRadius(kIndicatorHeight / 2);
    }
    return m_underLineView;
}

void FilterTintSettingView::setupUI() {
    XibView::setupUI();
    if (!buttonContainer || !highlightButton || !shadowButton || !colorsView || !sliderView)
        return;
    highlightButton->setTitle(upper(foundation::LanguageUtil::stringWithKey("highlight")),
                              ui::ControlState::Normal);
    shadowButton->setTitle(upper(foundation::LanguageUtil::stringWithKey("shadow")),
                           ui::ControlState::Normal);
    // Gives the tab buttons their frames first, since the indicator is positioned from them.
    layoutIfNeeded();
    selectTab(true, false);
    buttonContainer->addSubview(underLineView());
    placeIndicator();

    // The callbacks are stored in child views, so a strong reference here would form a cycle and
    // keep the panel alive.
    std::weak_ptr<FilterTintSettingView> weak = weakAs<FilterTintSettingView>();
    sliderView->setValueChanged([weak](double value) {
        if (auto self = weak.lock())
            self->intensityChanged(value);
    });
    colorsView->didSelected = [weak](const std::optional<std::string>& color) {
        if (auto self = weak.lock())
            self->colorChanged(color);
    };
}

void FilterTintSettingView::layoutSubviews() {
    XibView::layoutSubviews();
    placeIndicator();
}

bool FilterTintSettingView::editsShadow() const {
    return selectedButton == shadowButton;
}

// Points into adjust itself, so writing through it changes the model. The pointer must not be kept
// after adjust is reset or assigned; it is null when there is no model.
ColorTint* FilterTintSettingView::editedTint() {
    if (!adjust)
        return nullptr;
    return editsShadow() ? &adjust->shadow : &adjust->highlight;
}

void FilterTintSettingView::intensityChanged(double value) {
    if (ColorTint* tint = editedTint())
        tint->intensity = float(value);
    report(adjust);
}

void FilterTintSettingView::colorChanged(const std::optional<std::string>& color) {
    // A new colour starts at intensity 0.5; choosing none restores the neutral tint of the current
    // tab with intensity 0.
    if (ColorTint* tint = editedTint())
        *tint = color ? ColorTint{float(kIntensityForColor), *color}
                      : (editsShadow() ? kNeutralShadow : kNeutralHighlight);
    // Matches the intensity just stored. With no colour there is nothing to scale, so the slider
    // is also switched off.
    sliderView->setDefaultValue(color ? kIntensityForColor : 0.0);
    sliderView->reset();
    sliderView->setUserInteractionEnabled(color.has_value());
    report(adjust);
}

void FilterTintSettingView::selectTab(bool isHighlight, bool animated) {
    if (!highlightButton || !shadowButton || !colorsView || !sliderView)
        return;
    selectedButton = isHighlight ? highlightButton : shadowButton;
    const auto& other = isHighlight ? shadowButton : highlightButton;
    selectedButton->setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    other->setTitleColor(gfx::Color::grey(kIdleTabGrey), ui::ControlState::Normal);

    // The palette must be in place before selectColor, which repaints the swatches from it and
    // then looks for the match.
    colorsView->colors = isHighlight ? highlightColors() : shadowColors();
    // Without a model the tab shows the none button and a slider at 0.
    const ColorTint* tint = adjust ? (isHighlight ? &adjust->highlight : &adjust->shadow) : nullptr;
    colorsView->selectColor(tint ? std::optional<std::string>(tint->color) : std::nullopt);
    sliderView->setDefaultValue(tint ? double(tint->intensity) : 0.0);
    sliderView->reset();

    std::weak_ptr<FilterTintSettingView> weak = weakAs<FilterTintSettingView>();
    ui::View::animate(animated ? kTabAnimationDuration : 0, [weak] {
        if (auto self = weak.lock())
            self->placeIndicator();
    });
    // Read after selectColor, so this is the swatch of the new tab; one without a colour disables
    // the slider.
    const auto& selectedSwatch = colorsView->selectedButton();
    sliderView->setUserInteractionEnabled(selectedSwatch && selectedSwatch->color.has_value());
}

// Centres the line under the selected tab, 2 above the bottom edge. With tabs 100 wide in a row 48
// high, highlight gives (50, 46) and shadow (150, 46).
void FilterTintSettingView::placeIndicator() {
    if (!m_underLineView || !selectedButton || !buttonContainer)
        return;
    const gfx::Rect tab = selectedButton->frame();
    m_underLineView->setCenter({tab.midX(), buttonContainer->bounds().size.height - 2});
}

void FilterTintSettingView::confirmButtonClick() {
    // Removal from the superview may release the last other reference, so this one keeps the
    // object alive until finished has been called.
    auto keep = sharedAs<FilterTintSettingView>();
    removeFromSuperview();
    if (finished)
        finished();
}

void FilterTintSettingView::closeButtonClick() {
    auto keep = sharedAs<FilterTintSettingView>();
    removeFromSuperview();
    // Sent before finished, so the listener already has the default values when it learns that the
    // sheet is done.
    report(defaultAdjust);
    if (finished)
        finished();
}

void FilterTintSettingView::highlightButtonClick() {
    selectTab(true, true);
}

void FilterTintSettingView::shadowButtonClick() {
    selectTab(false, true);
}

void FilterTintSettingView::report(const std::optional<AdjustModel>& item) {
    if (valueChanged)
        valueChanged(item);
}

} // namespace panels
