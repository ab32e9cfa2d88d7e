#pragma once

#include <services/Ads.h>

namespace services {

// The ads service of this platform, where no ad network exists: it never fills an ad and never talks to
// anybody. Every request fails with "no fill" (an empty id: invalid request) one run-loop turn after it
// was made, so the callers' failure paths run as they would with a network that has nothing to show.
class LocalAds final : public Ads {
public:
    void start() override;
    void requestBanner(const std::string& adUnitID, BannerCompletion completion) override;
    void loadInterstitial(const std::string& adUnitID, InterstitialCompletion completion) override;
    void loadNativeAd(const std::string& adUnitID, NativeAdCompletion completion) override;

private:
    bool m_started{false};
};

} // namespace services
