#pragma once

#include <foundation/ads/AdManager.h>
#include <foundation/ads/UnitID.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace net {
class RemoteConfig;
}

namespace ui {
class View;
class ViewController;
} // namespace ui

namespace foundation {

class ADBannerView;
class BannerBackOff;

// The screens' one way into advertising: the ad units and their remote ids, one manager per interstitial
// unit, bottom banners and the consent form. Ads never wait for consent or read it. Main thread only.
class GADManager : public std::enable_shared_from_this<GADManager> {
public:
    // The program's manager, over net::RemoteConfig::shared(), made on first use.
    static GADManager& shared();
    // Replaces the program's manager (tests); null makes a fresh one over the program's services.
    static void setShared(std::shared_ptr<GADManager> manager);
    // A manager whose ad configuration comes from `remoteConfig` (null: net::RemoteConfig::shared()).
    static std::shared_ptr<GADManager> create(net::RemoteConfig* remoteConfig = nullptr);

    // Start-up: sets test mode, starts the ads service, then side by side loads the remote ad
    // configuration (after which each interstitial unit gets its manager) and asks for a consent update.
    static void start(bool isTest);

    // Fetches and activates the remote configuration, then applies "ios_ad_config" to unitIDs() when
    // the fetch succeeded. `complete` runs exactly once, whatever happens. One fetch at a time: a reload
    // asked while one is on its way completes with it. Within kFailedReloadPause seconds (run-loop clock)
    // of asking for a fetch that failed, nothing is asked and `complete` runs at once.
    void loadRemoteConfig(std::function<void()> complete);
    static constexpr double kFailedReloadPause = 60;
    // True while a reload is on its way.
    bool isReloadingRemoteConfig() const { return m_reloadWaiters != nullptr; }

    // The one back-off of every bottom banner; its retries reload the configuration first.
    const std::shared_ptr<BannerBackOff>& bannerBackOff();

    // The cached manager of `unit`; before the preload, for an interstitial unit, a throw-away one
    // (which starts its own load); none for other formats.
    std::shared_ptr<AdManager> manager(const UnitID& unit);
    bool isReady(const UnitID& unit);
    // Without a manager `complete` gets false.
    void load(const UnitID& unit, AdManager::Callback complete);
    // Without a manager only `willShow` is called, with false.
    void show(const UnitID& unit, const std::shared_ptr<ui::ViewController>& from, bool wait,
              AdManager::Callback willShow, AdManager::Callback willEnd, AdManager::Callback didEnd);

    // Puts a 320 × 50 banner at the top of `container`, centred, or makes the last banner already in it
    // request again; returns that banner (null for no container).
    static std::shared_ptr<ADBannerView>
    addBanner(const std::shared_ptr<ui::View>& container,
              const std::shared_ptr<ui::ViewController>& rootViewController);
    // Takes every banner view directly inside `container` out of it.
    static void removeBanners(const std::shared_ptr<ui::View>& container);

    // Runs the consent form over `controller` when the consent service requires one; `complete` gets
    // the service's can-request-ads value once it reported back (an error is logged after it).
    void showPrivacySettings(const std::shared_ptr<ui::ViewController>& controller,
                             std::function<void(bool canRequestAds)> complete);
    // Asks for a consent-information update; an error is logged.
    void loadGDPR();
    static void resetConsent();

    // The units in list order: result interstitial, result native, editing banner, picker interstitial.
    const std::vector<UnitID>& unitIDs() const { return m_unitIDs; }
    // The managers made by the preload, one per interstitial unit.
    const std::unordered_map<UnitID, std::shared_ptr<AdManager>>& cacheMap() const { return m_cacheMap; }

private:
    explicit GADManager(net::RemoteConfig* remoteConfig);

    net::RemoteConfig& remoteConfig();
    void applyRemoteConfig();
    void preload();

    net::RemoteConfig* m_remoteConfig;
    // The completions of the reload on its way; null while none is.
    std::shared_ptr<std::vector<std::function<void()>>> m_reloadWaiters;
    std::optional<double> m_lastFailedReload;
    std::shared_ptr<BannerBackOff> m_bannerBackOff;
    std::vector<UnitID> m_unitIDs;
    std::unordered_map<UnitID, std::shared_ptr<AdManager>> m_cacheMap;
};

} // namespace foundation
