#pragma once

#include <services/AdError.h>
#include <services/Forward.h>

namespace services {

// Told how the presentation of a full-screen ad goes. Every event comes on the main queue. After a
// presentation began, either "failed to present" comes alone, or "will present", then (when the ad is
// closed) "will dismiss" and "did dismiss", each once.
class FullScreenContentDelegate {
public:
    virtual ~FullScreenContentDelegate() = default;

    virtual void adDidFailToPresentFullScreenContent(InterstitialAd&, const AdError&) {}
    virtual void adWillPresentFullScreenContent(InterstitialAd&) {}
    virtual void adWillDismissFullScreenContent(InterstitialAd&) {}
    virtual void adDidDismissFullScreenContent(InterstitialAd&) {}
};

} // namespace services
