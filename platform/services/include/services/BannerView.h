#pragma once

#include <services/AdError.h>
#include <services/AdSize.h>
#include <services/Forward.h>

#include <ui/View.h>

#include <memory>
#include <string>

namespace services {

// Told how each banner request ended: one call per load(), on the main queue, never inside load().
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;

    virtual void bannerViewDidReceiveAd(BannerView&) {}
    virtual void bannerViewDidFailToReceiveAd(BannerView&, const AdError&) {}
};

// A banner ad of a fixed ad size. Each load() asks Ads::shared() for an ad with the ad-unit id the view
// holds at that moment (it may change between requests). An empty banner draws nothing; a filled one
// shows the ad (here a neutral placeholder, as no ad network exists). A failed request leaves an ad
// already on show in place. Create with ui::make<BannerView>(); main thread only.
class BannerView : public ui::View {
public:
    explicit BannerView(AdSize adSize = AdSize::banner());

    const AdSize& adSize() const { return m_adSize; }

    // Empty: no id (such a request fails as invalid).
    const std::string& adUnitID() const { return m_adUnitID; }
    void setAdUnitID(std::string adUnitID) { m_adUnitID = std::move(adUnitID); }

    // The controller that full-screen content opened from the ad would be presented from.
    std::weak_ptr<ui::ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::weak_ptr<ui::ViewController> controller) {
        m_rootViewController = std::move(controller);
    }

    std::weak_ptr<BannerViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<BannerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Starts one request.
    void load();
    // True once a request filled the banner.
    bool isFilled() const { return m_filled; }

    gfx::Size intrinsicContentSize() const override { return m_adSize.size; }

private:
    void didReceiveAd();

    const AdSize m_adSize;
    std::string m_adUnitID;
    std::weak_ptr<ui::ViewController> m_rootViewController;
    std::weak_ptr<BannerViewDelegate> m_delegate;
    bool m_filled{false};
};

} // namespace services
