/*
 * Builds the view tree of the tint sheet in code and connects it to its panel. The builder creates
 * the root with its buttons, swatches and slider, and when the owner is a FilterTintSettingView it
 * fills that panel's fields and sets the button targets. The root then sets all frames by hand on
 * each layout pass. Swatch and slider events are not connected here; the panel's setupUI does that
 * once the fields are filled.
 */
#include "FilterTintSettingViewInterface.h"

#include <panels/FilterTintColorView.h>
#include <panels/FilterTintSettingView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/ScreenFonts.h>
#include <foundation/SliderWithValueView.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kRowHeight = 48;
constexpr double kButtonSide = 44;
constexpr double kButtonMargin = 8;
constexpr double kTabWidth = 100;
constexpr double kSideMargin = 16;
constexpr double kSwatchTop = 58;
constexpr double kSwatchHeight = 36;
constexpr double kSliderTop = 104;
constexpr double kSliderHeight = 48;
constexpr double kTabFontSize = 13;

// Holds the pieces its layout pass positions. They are used unchecked, so the builder has to
// assign each one before the first pass.
class TintSheetContent : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Button> confirmButton;
    std::shared_ptr<ui::View> tabs;
    std::shared_ptr<ui::Button> highlight;
    std::shared_ptr<ui::Button> shadow;
    std::shared_ptr<FilterTintColorView> swatches;
    std::shared_ptr<foundation::SliderWithValueView> slider;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        // Centres the buttons in the row: (48 - 44) / 2 = 2.
        const double buttonY = (kRowHeight - kButtonSide) / 2;
        closeButton->setFrame({kButtonMargin, buttonY, kButtonSide, kButtonSide});
        confirmButton->setFrame({width - kButtonMargin - kButtonSide, buttonY, kButtonSide, kButtonSide});
        // At a width of 390 the pair starts at (390 - 200) / 2 = 95. The two tabs below use
        // coordinates inside this holder, so they begin at 0 and 100.
        tabs->setFrame({(width - 2 * kTabWidth) / 2, 0, 2 * kTabWidth, kRowHeight});
        highlight->setFrame({0, 0, kTabWidth, kRowHeight});
        shadow->setFrame({kTabWidth, 0, kTabWidth, kRowHeight});
        // Leaves the margin on both sides, 358 at a width of 390, and never goes below zero on a
        // narrow sheet.
        const double inner = std::max(0.0, width - 2 * kSideMargin);
        // The swatches run from 58 to 94 and the slider from 104 to 152, which leaves 26 free at
        // the initial height of 178.
        swatches->setFrame({kSideMargin, kSwatchTop, inner, kSwatchHeight});
        slider->setFrame({kSideMargin, kSliderTop, inner, kSliderHeight});
    }
};

// The label is accessibility text only; the visible title is set in the panel's setupUI.
std::shared_ptr<ui::Button> tabButton(const char* label) {
    auto button = ui::make<ui::Button>();
    button->titleLabel()->setFont(foundation::ScreenFonts::semibold(kTabFontSize));
    button->setAccessibilityLabel(label);
    return button;
}

} // namespace

// Returns the root as the single top-level object. With a null owner or one of another type, the
// tree is still complete but has no targets.
std::vector<std::shared_ptr<ui::Object>> filterTintSettingViewInterface(ui::Object* owner) {
    auto root = ui::make<TintSheetContent>(gfx::Rect{0, 0, 390, 178});
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->closeButton = foundation::ExitMark::makeButton("edit_panel_cancel", "close");
    root->confirmButton = foundation::ExitMark::makeButton("edit_panel_confirm", "confirm");
    root->tabs = ui::make<ui::View>();
    root->highlight = tabButton("highlight");
    root->shadow = tabButton("shadow");
    root->tabs->addSubview(root->highlight);
    root->tabs->addSubview(root->shadow);
    root->swatches = ui::make<FilterTintColorView>();
    root->slider = ui::make<foundation::SliderWithValueView>();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{root->closeButton, root->confirmButton,
                                                                   root->tabs, root->swatches, root->slider})
        root->addSubview(view);
    // setupUI in the panel returns early if any of these five fields is missing, so they must be
    // set before it runs.
    if (auto* panel = dynamic_cast<FilterTintSettingView*>(owner)) {
        panel->buttonContainer = root->tabs;
        panel->highlightButton = root->highlight;
        panel->shadowButton = root->shadow;
        panel->colorsView = root->swatches;
        panel->sliderView = root->slider;
        // Both close and confirm remove the sheet, but only the close handler reports the default
        // values first.
        root->closeButton->addTarget(*panel, &FilterTintSettingView::closeButtonClick,
                                     ui::ControlEvent::TouchUpInside);
        root->confirmButton->addTarget(*panel, &FilterTintSettingView::confirmButtonClick,
                                       ui::ControlEvent::TouchUpInside);
        root->highlight->addTarget(*panel, &FilterTintSettingView::highlightButtonClick,
                                   ui::ControlEvent::TouchUpInside);
        root->shadow->addTarget(*panel, &FilterTintSettingView::shadowButtonClick,
                                ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace panels
