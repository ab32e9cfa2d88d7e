/*
 * Answers every ad request with an error, as there is no network to fill it. A request picks its
 * error at once through failureFor() and delivers it in a later main-queue turn, with null where
 * an interstitial or native ad would be. Starting only writes a log line, the first time.
 */
#include <services/LocalAds.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

namespace services {

namespace {

// An empty unit id gives an invalid request rather than no fill, so a set-up mistake can be told
// from a lack of ads.
AdError failureFor(const std::string& adUnitID) {
    return adUnitID.empty() ? AdError::invalidRequest("Invalid Request: no ad unit id.") : AdError::noFill();
}

} // namespace

void LocalAds::start() {
    if (m_started)
        return;
    m_started = true;
    core::Logger::info("no ad network on this platform: ads are never filled");
}

void LocalAds::requestBanner(const std::string& adUnitID, BannerCompletion completion) {
    core::DispatchQueue::main().async([error = failureFor(adUnitID), completion = std::move(completion)] {
        if (completion)
            completion(error);
    });
}

void LocalAds::loadInterstitial(const std::string& adUnitID, InterstitialCompletion completion) {
    core::DispatchQueue::main().async([error = failureFor(adUnitID), completion = std::move(completion)] {
        if (completion)
            completion(nullptr, error);
    });
}

void LocalAds::loadNativeAd(const std::string& adUnitID, NativeAdCompletion completion) {
    core::DispatchQueue::main().async([error = failureFor(adUnitID), completion = std::move(completion)] {
        if (completion)
            completion(nullptr, error);
    });
}

} // namespace services
