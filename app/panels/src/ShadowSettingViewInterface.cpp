/*
 * Builds the shadow sheet's view tree in code: a header row, a container for the open tab's
 * control and the tab bar, stacked from top to bottom. The root view places them by frame at each
 * layout, and the owner receives the parts as outlets.
 */
#include "ShadowSettingViewInterface.h"
#include "SheetHeader.h"

#include <panels/EditBarView.h>
#include <panels/ShadowSettingView.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <algorithm>

namespace panels {

namespace {

// The three rows take 50 + 56 + 64 = 170 points, which leaves 8 free below the bar.
constexpr double kSheetHeight = 178;
constexpr double kRowHeight = 50;
constexpr double kButtonSide = 44;
constexpr double kContainerHeight = 56;
constexpr double kBarHeight = 64;

class ShadowSheetContent : public ui::View {
public:
    using ui::View::View;

    SheetHeader header;
    std::shared_ptr<ui::View> container;
    std::shared_ptr<EditBarView> bar;

protected:
    // Uses the header, container and bar without null checks, so all of them must be assigned
    // before the first layout pass.
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        header.layout(width, kRowHeight, kButtonSide);
        container->setFrame({0, kRowHeight, width, kContainerHeight});
        bar->setFrame({0, kRowHeight + kContainerHeight, width, kBarHeight});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> shadowSettingViewInterface(ui::Object* owner) {
    auto root = ui::make<ShadowSheetContent>(gfx::Rect{0, 0, 390, kSheetHeight});
    root->setBackgroundColor(foundation::ColorUtilities::background1());
    root->header = SheetHeader::make();
    root->container = ui::make<ui::View>();
    root->bar = ui::make<EditBarView>();
    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{root->header.cancelButton, root->header.confirmButton,
                                                root->header.title, root->container, root->bar})
        root->addSubview(view);
    // With a null owner or one of another type the cast gives null, and the tree is returned
    // without outlets or button actions.
    if (auto* panel = dynamic_cast<ShadowSettingView*>(owner)) {
        panel->titleLabel = root->header.title;
        panel->containerView = root->container;
        panel->barView = root->bar;
        root->header.connect(*panel);
    }
    return {root};
}

} // namespace panels
