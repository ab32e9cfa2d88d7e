#pragma once

#include <foundation/ads/BannerBackOff.h>
#include <foundation/ads/UnitID.h>

#include <services/BannerView.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {

// Logs how each banner request went and, after a failure, steps the banner along its unit's chain
// (h → m → r by position, skipping empty ids) at once; after the last id (or any failure in test mode)
// the banner waits for the program's one banner back-off (BannerBackOff: a configuration reload, then a
// retry after 2, 4, 8, 16, 32, then 64 seconds for every later one, counted across all banners and never
// reset). A request made meanwhile (a screen asking its banner again, another screen's banner) that fails
// joins the retry that waits. A pending retry does not keep the banner alive. Main thread only.
class ADBannerViewDelegate final : public services::BannerViewDelegate,
                                   public std::enable_shared_from_this<ADBannerViewDelegate> {
public:
    // Serves a copy of UnitID::editingBanner() (remote configuration does not reach it).
    ADBannerViewDelegate() : ADBannerViewDelegate(UnitID::editingBanner()) {}
    // `backOff` null: the one of GADManager::shared().
    explicit ADBannerViewDelegate(UnitID unitID, std::shared_ptr<BannerBackOff> backOff = nullptr);

    const UnitID& unitID() const { return m_unitID; }
    const std::shared_ptr<BannerBackOff>& backOff() const { return m_backOff; }
    // The back-off's retries so far, of every banner that shares it.
    double retryAttempt() const { return m_backOff->retryAttempt(); }
    std::optional<std::string> preferredID() const { return m_unitID.preferredID(); }

    // The id a newly attached banner requests first (the chain starts there); nothing when there is none.
    std::optional<std::string> startChain();

    void bannerViewDidReceiveAd(services::BannerView& banner) override;
    void bannerViewDidFailToReceiveAd(services::BannerView& banner, const services::AdError& error) override;

private:
    const UnitID m_unitID;
    const std::shared_ptr<BannerBackOff> m_backOff;
    std::optional<UnitID::Step> m_step;
};

} // namespace foundation
