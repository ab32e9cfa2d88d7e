#include <foundation/ads/ADBannerViewDelegate.h>

#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/GADManager.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <algorithm>
#include <cmath>

namespace foundation {

namespace {

constexpr double kMaxRetryExponent = 6;

} // namespace

std::optional<std::string> ADBannerViewDelegate::startChain() {
    m_step = isTest() ? std::nullopt : m_unitID.firstStep();
    return preferredID();
}

void ADBannerViewDelegate::bannerViewDidReceiveAd(services::BannerView& banner) {
    core::Logger::log(core::LogLevel::Info,
                      std::string("isTest: ") + (isTest() ? "true" : "false") + ", loadBanner " +
                          banner.adUnitID() + " successfully",
                      __FILE__, "bannerViewDidReceiveAd(_:)", __LINE__);
}

void ADBannerViewDelegate::bannerViewDidFailToReceiveAd(services::BannerView& banner,
                                                        const services::AdError& error) {
    core::Logger::log(core::LogLevel::Error, "didFailToReceiveAdWithError " + error.localizedDescription,
                      __FILE__, "bannerView(_:didFailToReceiveAdWithError:)", __LINE__);

    if (!banner.adUnitID().empty() && !isTest() && m_step) {
        if (auto next = m_unitID.stepAfter(*m_step)) {
            m_step = next;
            banner.setAdUnitID(m_unitID.idAt(*next));
            banner.load();
            return;
        }
    }

    // A screen that asks its banner again (each time it appears) starts a request beside the retry that
    // is already waiting: its failure must not start a second chain of retries, or the retries (and the
    // configuration reloads) would grow with every visit.
    if (m_retryPending)
        return;
    GADManager::shared().loadRemoteConfig({});
    m_retryAttempt += 1;
    double delay = std::pow(2.0, std::min(m_retryAttempt, kMaxRetryExponent));
    m_retryPending = true;
    // The same id again: the last one of the chain, or the test id.
    core::DispatchQueue::main().asyncAfter(
        delay, [weak = banner.weakAs<services::BannerView>(), delegate = weak_from_this()] {
            if (auto self = delegate.lock())
                self->m_retryPending = false;
            if (auto banner = weak.lock())
                banner->load();
        });
}

} // namespace foundation
