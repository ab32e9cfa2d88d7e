/*
 * Builds a hidden banner and the constraints that stretch it across the root. make() has to run
 * first, because placement() uses the view and bottom constraint it stores.
 */
#include <foundation/PageBanner.h>

#include <foundation/LayoutMetrics.h>

#include <ui/Constraint.h>

namespace foundation {

PageBanner PageBanner::make(ui::View& root) {
    PageBanner banner;
    banner.view = ui::make<services::BannerContainerView>();
    banner.view->setHidden(true);
    // Shifted down by its own height, the banner's top meets the root's bottom edge.
    banner.bottom = banner.view->bottomAnchor().constraintEqualTo(root.bottomAnchor(), kBannerHeight);
    return banner;
}

std::vector<std::shared_ptr<ui::Constraint>> PageBanner::placement(ui::View& root) const {
    return {
        view->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        view->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        view->heightAnchor().constraintEqualToConstant(kBannerHeight),
        bottom,
    };
}

} // namespace foundation
