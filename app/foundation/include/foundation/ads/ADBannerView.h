#pragma once

#include <foundation/ads/ADBannerViewDelegate.h>

#include <services/BannerView.h>

#include <memory>

namespace foundation {

// A bottom banner that carries its own delegate. Screens get one through GADManager::addBanner() or
// BottomAdBanner::refreshAdBanner(). Create with ui::make<ADBannerView>(); main thread only.
class ADBannerView final : public services::BannerView {
public:
    using services::BannerView::BannerView;

    // Made on first use and kept for the view's life.
    const std::shared_ptr<ADBannerViewDelegate>& bannerDelegate();

    // Takes the unit's preferred id, goes to the top of `container`, centred and as high as its ad size,
    // and makes the first request.
    void attach(const std::shared_ptr<ui::View>& container,
                const std::shared_ptr<ui::ViewController>& rootViewController);

    std::string className() const override { return "ADBannerView"; }

private:
    std::shared_ptr<ADBannerViewDelegate> m_bannerDelegate;
};

} // namespace foundation
