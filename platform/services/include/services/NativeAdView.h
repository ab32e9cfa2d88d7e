#pragma once

#include <services/Forward.h>

#include <ui/View.h>

#include <memory>

namespace services {

// The view a native ad is laid out in: the app's own subviews for the assets, named here so the service
// knows which is which, and the ad registered with it. It stays hidden until an ad is registered (a
// slot with no ad shows nothing) and hides again when the ad is taken away. Filling the asset views is
// the app's work. Create with ui::make<NativeAdView>(); main thread only.
class NativeAdView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<NativeAd>& nativeAd() const { return m_nativeAd; }
    // Registers the ad (its delegate hears of the impression on the main queue); null takes it away.
    void setNativeAd(std::shared_ptr<NativeAd> ad);

    // The asset views (subviews of this view, set by whoever builds it); any may be missing.
    std::shared_ptr<ui::View> headlineView() const { return m_headlineView.lock(); }
    void setHeadlineView(std::weak_ptr<ui::View> view) { m_headlineView = std::move(view); }
    std::shared_ptr<MediaView> mediaView() const { return m_mediaView.lock(); }
    void setMediaView(std::weak_ptr<MediaView> view) { m_mediaView = std::move(view); }
    std::shared_ptr<ui::View> bodyView() const { return m_bodyView.lock(); }
    void setBodyView(std::weak_ptr<ui::View> view) { m_bodyView = std::move(view); }
    std::shared_ptr<ui::View> callToActionView() const { return m_callToActionView.lock(); }
    void setCallToActionView(std::weak_ptr<ui::View> view) { m_callToActionView = std::move(view); }
    std::shared_ptr<ui::View> iconView() const { return m_iconView.lock(); }
    void setIconView(std::weak_ptr<ui::View> view) { m_iconView = std::move(view); }
    std::shared_ptr<ui::View> starRatingView() const { return m_starRatingView.lock(); }
    void setStarRatingView(std::weak_ptr<ui::View> view) { m_starRatingView = std::move(view); }
    std::shared_ptr<ui::View> storeView() const { return m_storeView.lock(); }
    void setStoreView(std::weak_ptr<ui::View> view) { m_storeView = std::move(view); }
    std::shared_ptr<ui::View> priceView() const { return m_priceView.lock(); }
    void setPriceView(std::weak_ptr<ui::View> view) { m_priceView = std::move(view); }
    std::shared_ptr<ui::View> advertiserView() const { return m_advertiserView.lock(); }
    void setAdvertiserView(std::weak_ptr<ui::View> view) { m_advertiserView = std::move(view); }

protected:
    void initialize() override;

private:
    std::shared_ptr<NativeAd> m_nativeAd;
    std::weak_ptr<ui::View> m_headlineView;
    std::weak_ptr<MediaView> m_mediaView;
    std::weak_ptr<ui::View> m_bodyView;
    std::weak_ptr<ui::View> m_callToActionView;
    std::weak_ptr<ui::View> m_iconView;
    std::weak_ptr<ui::View> m_starRatingView;
    std::weak_ptr<ui::View> m_storeView;
    std::weak_ptr<ui::View> m_priceView;
    std::weak_ptr<ui::View> m_advertiserView;
};

} // namespace services
