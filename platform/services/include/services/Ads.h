#pragma once

#include <services/AdError.h>
#include <services/Forward.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace services {

// The mobile ads service: what banner views, interstitial ads and native ad loaders ask for their ads.
// Screens never call it directly; they use BannerView, InterstitialAd::load and NativeAdLoader, which
// go to Ads::shared().
//
// Every request gets exactly one completion, on the main queue, in a later run-loop turn than the call
// (never inside it). An empty ad-unit id is an invalid request. Main thread only.
class Ads {
public:
    using BannerCompletion = std::function<void(std::optional<AdError>)>;
    using InterstitialCompletion =
        std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    using NativeAdCompletion = std::function<void(std::shared_ptr<NativeAd>, std::optional<AdError>)>;

    virtual ~Ads() = default;

    // Starts the service. Nothing waits for it and nothing reports back.
    virtual void start() = 0;

    // One banner request: nothing on success (the banner shows the ad), the reason on failure.
    virtual void requestBanner(const std::string& adUnitID, BannerCompletion completion) = 0;
    // One interstitial: the ad, or none and the reason.
    virtual void loadInterstitial(const std::string& adUnitID, InterstitialCompletion completion) = 0;
    // One native ad: the ad, or none and the reason.
    virtual void loadNativeAd(const std::string& adUnitID, NativeAdCompletion completion) = 0;

    // The program's service: a LocalAds until replaced.
    static std::shared_ptr<Ads> shared();
    // Replaces the program's service (a RecordingAds in tests); null brings back a LocalAds.
    static void setShared(std::shared_ptr<Ads> ads);
};

} // namespace services
