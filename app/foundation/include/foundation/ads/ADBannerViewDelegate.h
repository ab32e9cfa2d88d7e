#pragma once

#include <foundation/ads/UnitID.h>

#include <services/BannerView.h>

#include <memory>
#include <optional>
#include <string>

namespace foundation {

// Logs how each banner request went and, after a failure, steps the banner along its unit's chain
// (h → m → r by position, skipping empty ids) at once; after the last id (or any failure in test mode)
// it reloads the remote ad configuration and requests again on the main queue after 2, 4, 8, 16, 32,
// then 64 seconds for every later retry. The retry count is never reset. A banner has at most one retry
// waiting: a request made meanwhile (a screen asking its banner again) that fails only logs its error.
// A pending retry does not keep the banner alive. Main thread only.
class ADBannerViewDelegate final : public services::BannerViewDelegate,
                                   public std::enable_shared_from_this<ADBannerViewDelegate> {
public:
    // Serves a copy of UnitID::editingBanner() (remote configuration does not reach it).
    ADBannerViewDelegate() : ADBannerViewDelegate(UnitID::editingBanner()) {}
    explicit ADBannerViewDelegate(UnitID unitID) : m_unitID(std::move(unitID)) {}

    const UnitID& unitID() const { return m_unitID; }
    double retryAttempt() const { return m_retryAttempt; }
    std::optional<std::string> preferredID() const { return m_unitID.preferredID(); }

    // The id a newly attached banner requests first (the chain starts there); nothing when there is none.
    std::optional<std::string> startChain();

    void bannerViewDidReceiveAd(services::BannerView& banner) override;
    void bannerViewDidFailToReceiveAd(services::BannerView& banner, const services::AdError& error) override;

private:
    const UnitID m_unitID;
    double m_retryAttempt{0};
    bool m_retryPending{false};
    std::optional<UnitID::Step> m_step;
};

} // namespace foundation
