/*
 * Finds the banners among the direct subviews and reports the container empty unless one of them
 * is both filled and not hidden; a banner nested deeper is not seen and counts as absent.
 */
#include <services/BannerContainerView.h>
#include <services/BannerView.h>

namespace services {

std::vector<std::shared_ptr<BannerView>> BannerContainerView::bannerViews() const {
    std::vector<std::shared_ptr<BannerView>> banners;
    for (const auto& subview : subviews()) {
        if (auto banner = std::dynamic_pointer_cast<BannerView>(subview))
            banners.push_back(std::move(banner));
    }
    return banners;
}

bool BannerContainerView::isEmpty() const {
    for (const auto& banner : bannerViews()) {
        if (banner->isFilled() && !banner->isHidden())
            return false;
    }
    return true;
}

} // namespace services
