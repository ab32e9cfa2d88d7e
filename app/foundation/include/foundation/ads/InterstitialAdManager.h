#pragma once

#include <foundation/ads/AdManager.h>
#include <foundation/ads/UnitID.h>

#include <services/FullScreenContentDelegate.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Loads full-screen ads for one unit, keeps the loaded ones (oldest first) and presents one on request.
//
// Loads walk the unit's chain h → m → r by position, skipping empty ids, at once; after the last
// failure (or the one attempt in test mode) the remote ad configuration is reloaded and the load
// reports false. Each show's callbacks are its own, also when a later show comes before its ad is
// dismissed:
//
//   outcome                                   willShow             willEnd                 didEnd
//   cached ad presented                       true on presenting   false at once,          true after
//                                                                  true on dismissing      dismissal
//   cached ad presented, then fails           false                false at once           -
//   nothing presented, wait false             false, after willEnd false at once           -
//   ad loaded on the spot presented           true on presenting   true on dismissing      true after
//   wait true, nothing could be presented     false, after willEnd false once              -
//
// So every show ends with willShow(false) or didEnd(true), exactly once. Create with create(); main
// thread only.
class InterstitialAdManager final : public AdManager,
                                    public services::FullScreenContentDelegate,
                                    public std::enable_shared_from_this<InterstitialAdManager> {
public:
    // A manager for a copy of `unitID`; it loads one ad at once when the unit's cacheCount is above 0
    // and it has an id to request.
    static std::shared_ptr<InterstitialAdManager> create(UnitID unitID);

    const UnitID& unitID() const { return m_unitID; }
    // The ad presented last, if any.
    const std::shared_ptr<services::InterstitialAd>& interstitial() const { return m_interstitial; }
    // Loaded ads waiting to be shown.
    std::size_t cachedCount() const { return m_interstitials.size(); }

    void show(const std::shared_ptr<ui::ViewController>& from, bool wait, Callback willShow, Callback willEnd,
              Callback didEnd) override;
    bool isReady() const override { return !m_interstitials.empty(); }
    void load(Callback complete) override;

    void adDidFailToPresentFullScreenContent(services::InterstitialAd& ad,
                                             const services::AdError& error) override;
    void adWillPresentFullScreenContent(services::InterstitialAd& ad) override;
    void adWillDismissFullScreenContent(services::InterstitialAd& ad) override;
    void adDidDismissFullScreenContent(services::InterstitialAd& ad) override;

private:
    struct ShowCallbacks {
        Callback willShow;
        Callback willEnd;
        Callback didEnd;
    };
    struct Presentation {
        std::shared_ptr<services::InterstitialAd> ad;
        ShowCallbacks callbacks;
    };

    explicit InterstitialAdManager(UnitID unitID) : m_unitID(std::move(unitID)) {}

    // Starts the chain at the unit's preferred id.
    void loadPreferred(Callback complete);
    // One attempt: `step` is the chain position of `id`, nothing for the test id.
    void loadInterstitial(std::string id, std::optional<UnitID::Step> step, Callback complete);
    void didLoad(const std::string& id, std::optional<UnitID::Step> step, const Callback& complete,
                 std::shared_ptr<services::InterstitialAd> ad, const std::optional<services::AdError>& error);
    // Takes the oldest cached ad and presents it over `controller` when it can be.
    bool shouldPresentAD(const std::shared_ptr<ui::ViewController>& controller, ShowCallbacks callbacks);
    void loadReplacement();
    // The presentation of `ad`; it is taken out when `finished`.
    std::optional<ShowCallbacks> callbacksFor(const services::InterstitialAd& ad, bool finished);

    static void endWithoutAd(const ShowCallbacks& callbacks);

    const UnitID m_unitID;
    std::shared_ptr<services::InterstitialAd> m_interstitial;
    std::deque<std::shared_ptr<services::InterstitialAd>> m_interstitials;
    std::vector<Presentation> m_presentations;
};

} // namespace foundation
