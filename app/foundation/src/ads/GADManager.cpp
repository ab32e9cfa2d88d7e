/*
 * Coordinates the app's ads: remote configuration, unit ids, interstitial managers, banners and
 * consent. The start method sets test mode, starts the ads service, and then runs the
 * configuration fetch and the consent update side by side; preloading waits until the fetch has
 * ended, whether or not it succeeded. Calls to isReady, load and show are passed to the manager
 * found for the unit. Banners bypass those managers and live in the caller's container, sharing
 * one back-off whose retries also refresh the configuration.
 */
#include <foundation/ads/GADManager.h>

#include <foundation/ads/ADBannerView.h>
#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/BannerBackOff.h>
#include <foundation/ads/InterstitialAdManager.h>
#include <foundation/ads/RemoteAdConfig.h>

#include <services/Ads.h>
#include <services/BannerView.h>
#include <services/Consent.h>

#include <net/RemoteConfig.h>

#include <ui/View.h>
#include <ui/ViewController.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <nlohmann/json.hpp>

namespace foundation {

namespace {

std::shared_ptr<GADManager>& sharedManager() {
    static std::shared_ptr<GADManager> manager;
    return manager;
}

} // namespace

GADManager& GADManager::shared() {
    auto& manager = sharedManager();
    if (!manager)
        manager = create();
    return *manager;
}

void GADManager::setShared(std::shared_ptr<GADManager> manager) {
    // Null installs a fresh manager, so shared always has one to return. A reference taken from
    // shared earlier stays valid only while something still owns the old manager.
    sharedManager() = manager ? std::move(manager) : create();
}

std::shared_ptr<GADManager> GADManager::create(net::RemoteConfig* remoteConfig) {
    return std::shared_ptr<GADManager>(new GADManager(remoteConfig));
}

GADManager::GADManager(net::RemoteConfig* remoteConfig)
    : m_remoteConfig(remoteConfig), m_unitIDs{UnitID::resultInterstitial(), UnitID::resultNative(),
                                              UnitID::editingBanner(), UnitID::pickerInterstitial()} {}

net::RemoteConfig& GADManager::remoteConfig() {
    // A null pointer means the shared configuration, looked up on each call.
    return m_remoteConfig ? *m_remoteConfig : net::RemoteConfig::shared();
}

void GADManager::start(bool isTest) {
    setIsTest(isTest);
    services::Ads::shared()->start();
    auto& manager = shared();
    std::weak_ptr<GADManager> weak = manager.weak_from_this();
    manager.loadRemoteConfig([weak] {
        if (auto self = weak.lock())
            self->preload();
    });
    // Neither waits for the other: no ad request depends on consent.
    manager.loadGDPR();
}

void GADManager::loadRemoteConfig(std::function<void()> complete) {
    // A fetch is already running, so the caller joins it instead of starting a second one.
    if (m_reloadWaiters) {
        m_reloadWaiters->push_back(std::move(complete));
        return;
    }
    // Every banner retry and every interstitial that ran out of ids asks; while the configuration cannot
    // be had, asking again at once only fails again.
    if (m_lastFailedReload && core::RunLoop::main().now() - *m_lastFailedReload < kFailedReloadPause) {
        // During the pause the completion runs right away, before this call returns, and the unit
        // ids stay as they are.
        if (complete)
            complete();
        return;
    }
    // The list is shared with the finish closure, so the completions still run if the manager is
    // destroyed during the fetch.
    auto waiters = std::make_shared<std::vector<std::function<void()>>>();
    waiters->push_back(std::move(complete));
    m_reloadWaiters = waiters;
    std::weak_ptr<GADManager> weak = weak_from_this();
    // Runs every completion once; the manager may be gone by then. The pause counts from the request.
    auto finish = [weak, waiters, askedAt = core::RunLoop::main().now()](bool failed) {
        if (auto self = weak.lock()) {
            // Cleared before the completions run: one that calls loadRemoteConfig again must not
            // add to the list being walked below.
            self->m_reloadWaiters.reset();
            // With a pause of 60, a request made at 100 that fails at 130 blocks new fetches until
            // 160, not 190. A success lifts the pause.
            if (failed)
                self->m_lastFailedReload = askedAt;
            else
                self->m_lastFailedReload.reset();
        }
        for (const auto& complete : *waiters) {
            if (complete)
                complete();
        }
    };
    remoteConfig().fetch(
        [weak, finish](net::RemoteConfig::FetchStatus status, std::optional<net::HttpError>) {
            auto self = weak.lock();
            // If the manager is gone after a successful fetch, there is nothing to activate, but
            // the waiting completions still have to run.
            if (!self || status != net::RemoteConfig::FetchStatus::Success) {
                finish(status != net::RemoteConfig::FetchStatus::Success);
                return;
            }
            // The flag passed by activate is ignored; the configuration is applied either way.
            self->remoteConfig().activate([weak, finish](bool) {
                if (auto self = weak.lock())
                    self->applyRemoteConfig();
                finish(false);
            });
        });
}

const std::shared_ptr<BannerBackOff>& GADManager::bannerBackOff() {
    if (!m_bannerBackOff) {
        // The manager owns the back-off, so the hook holds it weakly; a strong pointer would keep
        // both alive forever.
        m_bannerBackOff = std::make_shared<BannerBackOff>([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->loadRemoteConfig({});
        });
    }
    return m_bannerBackOff;
}

void GADManager::applyRemoteConfig() {
    auto value = remoteConfig().configValue(RemoteAdConfig::kConfigKey).jsonValue();
    // A missing or unusable configuration leaves the current unit ids in force.
    if (!value || !RemoteAdConfig::isUsable(*value))
        return;
    core::Logger::log(core::LogLevel::Debug, value->dump(), __FILE__, "loadRemoteConfig(complete:)",
                      __LINE__);
    RemoteAdConfig::apply(*value, m_unitIDs);
}

void GADManager::preload() {
    for (const auto& unit : m_unitIDs) {
        // Only interstitials are created ahead of use, and a unit already in the cache keeps its
        // manager.
        if (unit.type != ADType::interstitial || m_cacheMap.count(unit))
            continue;
        m_cacheMap.emplace(unit, InterstitialAdManager::create(unit));
    }
}

std::shared_ptr<AdManager> GADManager::manager(const UnitID& unit) {
    if (auto found = m_cacheMap.find(unit); found != m_cacheMap.end())
        return found->second;
    // An interstitial that isn't cached gets a new manager, which is not added to the cache. Other
    // uncached types have none.
    if (unit.type == ADType::interstitial)
        return InterstitialAdManager::create(unit);
    return nullptr;
}

bool GADManager::isReady(const UnitID& unit) {
    auto adManager = manager(unit);
    return adManager && adManager->isReady();
}

void GADManager::load(const UnitID& unit, AdManager::Callback complete) {
    if (auto adManager = manager(unit)) {
        adManager->load(std::move(complete));
    } else if (complete) {
        // With no manager for the unit, the caller still hears back, with false.
        complete(false);
    }
}

void GADManager::show(const UnitID& unit, const std::shared_ptr<ui::ViewController>& from, bool wait,
                      AdManager::Callback willShow, AdManager::Callback willEnd, AdManager::Callback didEnd) {
    if (auto adManager = manager(unit)) {
        adManager->show(from, wait, std::move(willShow), std::move(willEnd), std::move(didEnd));
    } else if (willShow) {
        // Only willShow reports that there is no manager; willEnd and didEnd are not called, so
        // callers must not wait for them.
        willShow(false);
    }
}

std::shared_ptr<ADBannerView>
GADManager::addBanner(const std::shared_ptr<ui::View>& container,
                      const std::shared_ptr<ui::ViewController>& rootViewController) {
    std::shared_ptr<ADBannerView> last;
    for (const auto& subview : container->subviews()) {
        if (auto banner = std::dynamic_pointer_cast<ADBannerView>(subview))
            last = banner;
    }
    // A container that already has a banner gets that one reloaded instead of a second; if there
    // are several, the last in the subview list is used.
    if (last) {
        last->load();
        return last;
    }
    auto banner = ui::make<ADBannerView>(services::AdSize::banner());
    banner->attach(container, rootViewController);
    return banner;
}

void GADManager::removeBanners(const std::shared_ptr<ui::View>& container) {
    if (!container)
        return;
    // A copy: removing changes the list.
    auto subviews = container->subviews();
    for (const auto& subview : subviews) {
        // Matches the base banner type, so banners other than ADBannerView are removed too.
        if (std::dynamic_pointer_cast<services::BannerView>(subview))
            subview->removeFromSuperview();
    }
}

void GADManager::showPrivacySettings(const std::shared_ptr<ui::ViewController>& controller,
                                     std::function<void(bool canRequestAds)> complete) {
    auto consent = services::Consent::shared();
    consent->loadAndPresentIfRequired(
        controller, [consent, complete = std::move(complete)](std::optional<services::ConsentError> error) {
            // The completion runs even after an error, because canRequestAds, not the error, tells
            // whether ads may be requested.
            if (complete)
                complete(consent->canRequestAds());
            if (error)
                core::Logger::log(core::LogLevel::Error, error->localizedDescription, __FILE__,
                                  "showPrivacySettings(from:complete:)", __LINE__);
        });
}

void GADManager::loadGDPR() {
    services::Consent::shared()->requestConsentInfoUpdate(
        {}, [](std::optional<services::ConsentError> error) {
            if (error)
                core::Logger::log(core::LogLevel::Error, "Error: " + error->localizedDescription, __FILE__,
                                  "loadGDPR()", __LINE__);
        });
}

void GADManager::resetConsent() {
    services::Consent::shared()->reset();
}

} // namespace foundation
