/*
 * Walks a banner through its chain of ad unit ids. A failure moves on to the next id at once, and
 * when none is left the shared back-off retries later.
 */
#include <foundation/ads/ADBannerViewDelegate.h>

#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/GADManager.h>

#include <core/Logger.h>

namespace foundation {

ADBannerViewDelegate::ADBannerViewDelegate(UnitID unitID, std::shared_ptr<BannerBackOff> backOff)
    : m_unitID(std::move(unitID)),
      m_backOff(backOff ? std::move(backOff) : GADManager::shared().bannerBackOff()) {}

std::optional<std::string> ADBannerViewDelegate::startChain() {
    m_step = isTest() ? std::nullopt : m_unitID.firstStep();
    return preferredID();
}

void ADBannerViewDelegate::bannerViewDidReceiveAd(services::BannerView& banner) {
    // Takes the banner off the waiting list, so a pending retry won't load it again.
    m_backOff->received(banner);
    core::Logger::log(core::LogLevel::Info,
                      std::string("isTest: ") + (isTest() ? "true" : "false") + ", loadBanner " +
                          banner.adUnitID() + " successfully",
                      __FILE__, "bannerViewDidReceiveAd(_:)", __LINE__);
}

void ADBannerViewDelegate::bannerViewDidFailToReceiveAd(services::BannerView& banner,
                                                        const services::AdError& error) {
    m_backOff->logFailure("didFailToReceiveAdWithError " + error.localizedDescription,
                          {__FILE__, "bannerView(_:didFailToReceiveAdWithError:)", __LINE__});

    // With ids A and B, a failure of A requests B immediately, while a failure of B falls through
    // to the delayed retry. Test mode skips the chain.
    if (!banner.adUnitID().empty() && !isTest() && m_step) {
        if (auto next = m_unitID.stepAfter(*m_step)) {
            m_step = next;
            banner.setAdUnitID(m_unitID.idAt(*next));
            banner.load();
            return;
        }
    }
    // The same id again when the retry falls due: the last one of the chain, or the test id.
    m_backOff->waitForRetry(banner);
}

} // namespace foundation
