#include "TemplateListVCInterface.h"

#include <home/Template/TemplateListVC.h>

#include <panels/TemplateMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>

#include <services/BannerContainerView.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>

namespace home {

namespace {

constexpr double kTopBarHeight = 44;
constexpr double kBackInset = 4;
constexpr double kStripHeight = 32;
constexpr double kPagesGap = 8;

class TemplateListView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::Button> back;
    std::shared_ptr<panels::TemplateMenuView> strip;
    std::shared_ptr<ui::CollectionView> pages;
    std::shared_ptr<ui::View> banner;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        double w = bounds().width();
        double top = safeAreaInsets().top;
        back->setFrame({kBackInset, top, foundation::kBackButtonSide, foundation::kBackButtonSide});
        double stripX = kBackInset + foundation::kBackButtonSide;
        strip->setFrame(
            {stripX, top + (kTopBarHeight - kStripHeight) / 2, std::max(0.0, w - stripX), kStripHeight});
        double pagesTop = top + kTopBarHeight + kPagesGap;
        double bottom = banner->isHidden() ? bounds().maxY() : bounds().maxY() - foundation::kBannerHeight;
        pages->setFrame({0, pagesTop, w, std::max(0.0, bottom - pagesTop)});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> templateListVCInterface(ui::Object* owner) {
    auto root = ui::make<TemplateListView>(foundation::kScreenCanvas);
    root->setBackgroundColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.07), gfx::Color::white()));

    root->back = ui::make<ui::Button>();
    foundation::ExitMark::apply(*root->back, "ai_avatar_back");
    root->back->setAccessibilityLabel("Back");
    root->back->setAccessibilityIdentifier("back");

    root->strip = ui::make<panels::TemplateMenuView>();
    root->pages = ui::make<ui::CollectionView>(gfx::Rect{}, std::make_shared<ui::CollectionViewFlowLayout>());
    root->pages->setBackgroundColor(gfx::Color::clear());

    // Hidden and below the bottom edge until a banner is shown.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);
    root->banner = banner;
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{root->pages, root->strip, root->back, banner})
        root->addSubview(view);

    banner->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto bannerBottom =
        banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), foundation::kBannerHeight);
    ui::Constraint::activate({
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(foundation::kBannerHeight),
        bannerBottom,
    });

    if (auto* screen = dynamic_cast<TemplateListVC*>(owner)) {
        screen->collectionView = root->pages;
        screen->menuView = root->strip;
        screen->backButton = root->back;
        screen->setAdBannerView(banner);
        screen->setAdBannerBottom(bannerBottom);
        root->back->addTarget(*screen, &TemplateListVC::dismiss, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace home
