/*
 * Builds the outline panel's view tree in code and wires it to its owner.
 * borderSettingViewInterface creates the root, the header, the slider row and the list, then hands
 * the shared views to a BorderSettingView and connects their actions. The two local view classes
 * only place their children, computing frames from the current width on each layout pass, so their
 * members must be filled in before the first pass.
 */
#include "BorderSettingViewInterface.h"
#include "SheetHeader.h"

#include <panels/BorderSettingView.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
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
constexpr double kRowHeight = 34;
constexpr double kButtonSide = 34;
constexpr double kSliderRowTop = 32;
constexpr double kSliderRowHeight = 28;
constexpr double kSideMargin = 24;
constexpr double kValueWidth = 40;
// Both rows with their header slots: 16 + 30 and 16 + 54.
constexpr double kListHeight = 116;

class SliderContainer : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Slider> slider;
    std::shared_ptr<ui::Label> value;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const gfx::Size size = bounds().size;
        // The value label keeps its 40 and the slider takes the rest: a row 342 wide gives the
        // slider 302. Below 40 the slider's width stops at 0 instead of turning negative.
        const double sliderWidth = std::max(0.0, size.width - kValueWidth);
        slider->setFrame({0, 0, sliderWidth, size.height});
        value->setFrame({sliderWidth, 0, kValueWidth, size.height});
    }
};

class OutlineSheetContent : public ui::View {
public:
    using ui::View::View;

    SheetHeader header;
    std::shared_ptr<SliderContainer> sliderContainer;
    std::shared_ptr<ui::CollectionView> list;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        header.layout(width, kRowHeight, kButtonSide);
        sliderContainer->setFrame(
            {kSideMargin, kSliderRowTop, std::max(0.0, width - 2 * kSideMargin), kSliderRowHeight});
        // The top edge is 178 - 116 = 62, which is 2 below the end of the slider row at 32 + 28 =
        // 60. It comes from the constants and not from the bounds, so a taller root leaves the
        // empty space underneath.
        list->setFrame({0, kSheetHeight - kListHeight, width, kListHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> borderSettingViewInterface(ui::Object* owner) {
    // The width of 390 is only a starting value; layoutSubviews follows the real bounds.
    auto root = ui::make<OutlineSheetContent>(gfx::Rect{0, 0, 390, kSheetHeight});
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->header = SheetHeader::make();
    root->sliderContainer = ui::make<SliderContainer>();
    root->sliderContainer->slider = ui::make<ui::Slider>();
    // The range 0 to 1 fits updateValueLabel, which multiplies the value by 100 for display.
    root->sliderContainer->slider->setMinimumValue(0);
    root->sliderContainer->slider->setMaximumValue(1);
    root->sliderContainer->slider->setAccessibilityIdentifier("outline width slider");
    root->sliderContainer->value = ui::make<ui::Label>();
    root->sliderContainer->value->setFont(gfx::Font::systemFont(14, gfx::Font::Weight::Medium));
    root->sliderContainer->value->setTextColor(foundation::ColorUtilities::text1());
    root->sliderContainer->value->setTextAlignment(gfx::TextAlignment::Right);
    root->sliderContainer->addSubview(root->sliderContainer->slider);
    root->sliderContainer->addSubview(root->sliderContainer->value);
    // The panel gives the list its own layout.
    root->list = ui::make<ui::CollectionView>(gfx::Rect{}, ui::make<ui::CollectionViewFlowLayout>());
    root->list->setBackgroundColor(gfx::Color::clear());
    root->list->setShowsHorizontalScrollIndicator(false);
    root->list->setShowsVerticalScrollIndicator(false);
    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{root->header.cancelButton, root->header.confirmButton,
                                                root->header.title, root->sliderContainer, root->list})
        root->addSubview(view);
    // For another kind of owner, or null, the cast gives null and the tree is returned without
    // outlets or actions.
    if (auto* panel = dynamic_cast<BorderSettingView*>(owner)) {
        panel->titleLabel = root->header.title;
        panel->sliderView = root->sliderContainer->slider;
        panel->valueLabel = root->sliderContainer->value;
        panel->sliderContainerView = root->sliderContainer;
        panel->collectionView = root->list;
        root->sliderContainer->slider->addTarget(*panel, &BorderSettingView::sliderValueChanged,
                                                 ui::ControlEvent::ValueChanged);
        root->header.connect(*panel);
    }
    return {root};
}

} // namespace panels
