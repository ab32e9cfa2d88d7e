#pragma once

#include <services/Forward.h>
#include <services/NativeAdAssets.h>

#include <memory>
#include <string>

namespace services {

// Told about what happens to a native ad once it is on a NativeAdView. Main queue.
class NativeAdDelegate {
public:
    virtual ~NativeAdDelegate() = default;

    // The ad was registered with a view that shows it.
    virtual void nativeAdDidRecordImpression(NativeAd&) {}
};

// A native ad delivered by a NativeAdLoader: its assets, for the app to lay out in a NativeAdView.
class NativeAd {
public:
    NativeAd(std::string adUnitID, NativeAdAssets assets);

    const std::string& adUnitID() const { return m_adUnitID; }
    const NativeAdAssets& assets() const { return m_assets; }

    const std::optional<std::string>& headline() const { return m_assets.headline; }
    const std::optional<MediaContent>& mediaContent() const { return m_assets.mediaContent; }
    const std::optional<std::string>& body() const { return m_assets.body; }
    const std::optional<std::string>& callToAction() const { return m_assets.callToAction; }
    const std::shared_ptr<gfx::Image>& icon() const { return m_assets.icon; }
    const std::optional<double>& starRating() const { return m_assets.starRating; }
    const std::optional<std::string>& store() const { return m_assets.store; }
    const std::optional<std::string>& price() const { return m_assets.price; }
    const std::optional<std::string>& advertiser() const { return m_assets.advertiser; }

    std::weak_ptr<NativeAdDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<NativeAdDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    const std::string m_adUnitID;
    const NativeAdAssets m_assets;
    std::weak_ptr<NativeAdDelegate> m_delegate;
};

} // namespace services
