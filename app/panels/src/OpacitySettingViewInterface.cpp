/*
 * Builds the opacity sheet's view tree and connects it to the panel that owns it. The content view
 * keeps its header, slider and value label as members and places them from its current width, so
 * the builder fills these members before it returns the view. An owner that is null or of another
 * type still gets the views, just not connected.
 */
#include "OpacitySettingViewInterface.h"
#include "SheetHeader.h"

#include <panels/OpacitySettingView.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Slider.h>
#include <ui/View.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kSheetHeight = 178;
constexpr double kRowHeight = 50;
constexpr double kButtonSide = 44;
constexpr double kSliderRowTop = 78;
constexpr double kSliderHeight = 40;
constexpr double kSideMargin = 24;
constexpr double kValueWidth = 44;

class OpacitySheetContent : public ui::View {
public:
    using ui::View::View;

    SheetHeader header;
    std::shared_ptr<ui::Slider> slider;
    std::shared_ptr<ui::Label> value;

protected:
    // Uses slider and value without a null check, so both must be set before the first layout
    // pass.
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        header.layout(width, kRowHeight, kButtonSide);
        // At width 390 the slider gets 390 - 48 - 44 = 298 points and spans 24 to 322; the label
        // follows up to 366, which leaves the same 24-point margin on the right. Below 92 points
        // the slider's width stays at 0 instead of turning negative.
        const double sliderWidth = std::max(0.0, width - 2 * kSideMargin - kValueWidth);
        slider->setFrame({kSideMargin, kSliderRowTop, sliderWidth, kSliderHeight});
        value->setFrame({kSideMargin + sliderWidth, kSliderRowTop, kValueWidth, kSliderHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> opacitySettingViewInterface(ui::Object* owner) {
    // The width of 390 is only a starting value, as layoutSubviews works from the bounds.
    auto root = ui::make<OpacitySheetContent>(gfx::Rect{0, 0, 390, kSheetHeight});
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->header = SheetHeader::make();
    root->slider = ui::make<ui::Slider>();
    // The range 0 to 1 lets the panel pass the slider's value on as the opacity without converting
    // it.
    root->slider->setMinimumValue(0);
    root->slider->setMaximumValue(1);
    root->slider->setValue(1);
    root->slider->setAccessibilityIdentifier("opacity slider");
    root->value = ui::make<ui::Label>();
    root->value->setFont(gfx::Font::systemFont(14, gfx::Font::Weight::Medium));
    root->value->setTextColor(foundation::ColorUtilities::text1());
    root->value->setTextAlignment(gfx::TextAlignment::Right);
    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{root->header.cancelButton, root->header.confirmButton,
                                                root->header.title, root->slider, root->value})
        root->addSubview(view);
    // The panel's fields refer to the same objects that sit in the tree.
    if (auto* panel = dynamic_cast<OpacitySettingView*>(owner)) {
        panel->titleLabel = root->header.title;
        panel->valueLabel = root->value;
        panel->sliderView = root->slider;
        root->slider->addTarget(*panel, &OpacitySettingView::sliderValueChanged,
                                ui::ControlEvent::ValueChanged);
        root->header.connect(*panel);
    }
    return {root};
}

} // namespace panels
