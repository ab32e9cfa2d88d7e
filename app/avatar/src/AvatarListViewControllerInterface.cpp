/*
 * Builds the view tree of the avatar list sheet in code and hands its parts to the controller that
 * owns it. The two local view classes hold their subviews in public fields and place them by
 * frames on each layout pass, while the body itself is placed in the root by constraints. The
 * builder therefore has to fill those fields before the first layout pass, which reads them
 * without a check. The body's height constraint goes to the controller with the views, so the
 * sheet can be resized later by changing one constant.
 */
#include "AvatarListViewControllerInterface.h"

#include <avatar/AvatarListView.h>
#include <avatar/AvatarListViewController.h>

#include <panels/TemplateMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>

#include <algorithm>
#include <initializer_list>

namespace avatar {

namespace {

constexpr double kTopBarHeight = 44;
constexpr double kHeaderHeight = 60;
constexpr double kHandleWidth = 36;
constexpr double kHandleHeight = 4;
constexpr double kHandleTop = 8;
constexpr double kStripTop = 20;
constexpr double kStripHeight = 32;
constexpr double kToTopSide = 40;
constexpr double kToTopInset = 16;
constexpr double kInitialHeight = 203;

// The root: the top bar sits under the safe area; the body is placed by its constraints.
class AvatarListRootView : public AvatarListView {
public:
    using AvatarListView::AvatarListView;

    std::shared_ptr<ui::View> topBar;
    std::shared_ptr<ui::Button> back;

protected:
    // The bar is extended by the top inset so that its background also fills the area above its
    // content, while the back button starts below the inset. With an inset of 47 the bar is 91
    // high and the button sits at y = 47.
    void layoutSubviews() override {
        AvatarListView::layoutSubviews();
        const double top = safeAreaInsets().top;
        topBar->setFrame({0, 0, bounds().width(), top + kTopBarHeight});
        back->setFrame({4, top, foundation::kBackButtonSide, foundation::kBackButtonSide});
    }
};

// The sheet body: the header with the handle and the strip, the pages below it, the to-top button in the
// lower right corner.
class AvatarListBodyView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> header;
    std::shared_ptr<ui::View> handle;
    std::shared_ptr<panels::TemplateMenuView> strip;
    std::shared_ptr<ui::CollectionView> pages;
    std::shared_ptr<ui::Button> toTop;

protected:
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        const double w = bounds().width();
        const double h = bounds().height();
        header->setFrame({0, 0, w, kHeaderHeight});
        // The handle and the strip are children of the header, so their frames are in header
        // coordinates. At a width of 390 the handle starts at x = 177. The strip ends at 20 + 32 =
        // 52, which leaves 8 points free below it in the header.
        handle->setFrame({(w - kHandleWidth) / 2, kHandleTop, kHandleWidth, kHandleHeight});
        strip->setFrame({0, kStripTop, w, kStripHeight});
        // The pages take what the header leaves: 143 points at the initial height of 203. The
        // clamp keeps the height from going negative when the body is shorter than its header.
        pages->setFrame({0, kHeaderHeight, w, std::max(0.0, h - kHeaderHeight)});
        const double bottom = safeAreaInsets().bottom;
        // Measured from the lower right corner and raised by the bottom inset. In a body of 390 by
        // 203 with an inset of 34 the button lands at x = 334, y = 113.
        toTop->setFrame(
            {w - kToTopInset - kToTopSide, h - bottom - kToTopInset - kToTopSide, kToTopSide, kToTopSide});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> avatarListViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<AvatarListRootView>(foundation::kScreenCanvas);
    root->setBackgroundColor(gfx::Color::clear());

    auto topBar = ui::make<ui::View>();
    topBar->setBackgroundColor(foundation::ColorUtilities::background5());
    auto back = foundation::ExitMark::makeButton("edit_bar_arr_down", "Back");
    back->setAccessibilityIdentifier("back");
    topBar->addSubview(back);
    root->topBar = topBar;
    root->back = back;

    auto body = ui::make<AvatarListBodyView>();
    body->header = ui::make<ui::View>();
    body->handle = ui::make<ui::View>();
    body->strip = ui::make<panels::TemplateMenuView>();
    body->pages = ui::make<ui::CollectionView>(gfx::Rect{}, std::make_shared<ui::CollectionViewFlowLayout>());
    body->pages->setBackgroundColor(foundation::ColorUtilities::background5());
    body->toTop = ui::make<ui::Button>();
    body->toTop->setImage(ui::ImageAssets::named("avatar_list_to_top"), ui::ControlState::Normal);
    body->toTop->setAccessibilityLabel("Top");
    body->toTop->setAccessibilityIdentifier("toTop");
    body->header->addSubview(body->handle);
    body->header->addSubview(body->strip);
    // The order sets the stacking: the pages go in first, so the header and the to-top button lie
    // above them.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{body->pages, body->header, body->toTop})
        body->addSubview(view);

    root->addSubview(topBar);
    root->addSubview(body);
    // The body gets its place from the four constraints below, so its autoresizing mask must not
    // be turned into constraints that would compete with them.
    body->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto height = body->heightAnchor().constraintEqualToConstant(kInitialHeight);
    ui::Constraint::activate({
        body->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        body->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        body->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        height,
    });

    // The cast gives null for a null owner or one of another type. The tree is still built and
    // returned then, but no outlets are set and the buttons have no actions.
    if (auto* sheet = dynamic_cast<AvatarListViewController*>(owner)) {
        sheet->collectionView = body->pages;
        sheet->menuView = body->strip;
        sheet->lineView = body->handle;
        sheet->topBar = topBar;
        sheet->containerView = body;
        sheet->toTopButton = body->toTop;
        sheet->heightConstraint = height;
        sheet->menuHeaderView = body->header;
        back->addTarget(*sheet, &AvatarListViewController::back, ui::ControlEvent::TouchUpInside);
        body->toTop->addTarget(*sheet, &AvatarListViewController::scrollToTop,
                               ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace avatar
