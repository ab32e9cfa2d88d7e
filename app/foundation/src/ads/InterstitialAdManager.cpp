/*
 * Keeps a queue of loaded interstitials for one ad unit and presents them one at a time. A load
 * tries the unit's ids in turn: each failure moves on to the next step, and the completion runs
 * once, when an ad arrives or the ids run out. Showing takes the oldest ad from the queue and
 * files its callbacks under that ad, so the delegate events can find them later. When a
 * presentation ends or fails, the next ad is requested before the caller hears of it. Asynchronous
 * work holds the manager weakly, so a pending load does not keep it alive.
 */
#include <foundation/ads/InterstitialAdManager.h>

#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/GADManager.h>

#include <services/InterstitialAd.h>

#include <ui/ViewController.h>

#include <core/Logger.h>

#include <algorithm>

namespace foundation {

namespace {

// Lets callers pass an empty callback, as the background loads do with loadPreferred({}).
void call(const AdManager::Callback& callback, bool value) {
    if (callback)
        callback(value);
}

std::string testModeText() {
    return std::string("isTest: ") + (isTest() ? "true" : "false") + ", ";
}

} // namespace

// The first load starts here and not in the constructor, because weak_from_this yields nothing
// until a shared_ptr owns the manager. A positive cacheCount starts one load, whatever its size.
std::shared_ptr<InterstitialAdManager> InterstitialAdManager::create(UnitID unitID) {
    std::shared_ptr<InterstitialAdManager> manager(new InterstitialAdManager(std::move(unitID)));
    if (manager->m_unitID.cacheCount > 0 && manager->m_unitID.preferredID())
        manager->loadPreferred({});
    return manager;
}

void InterstitialAdManager::load(Callback complete) {
    if (!m_unitID.preferredID()) {
        call(complete, false);
        return;
    }
    loadPreferred(std::move(complete));
}

// Test mode loads the test id with no step, which leaves didLoad no chain to follow. Otherwise the
// load starts at the first step with a non-empty id, and a unit without one completes with false
// at once.
void InterstitialAdManager::loadPreferred(Callback complete) {
    if (isTest()) {
        loadInterstitial(m_unitID.test, std::nullopt, std::move(complete));
        return;
    }
    auto step = m_unitID.firstStep();
    if (!step) {
        call(complete, false);
        return;
    }
    loadInterstitial(m_unitID.idAt(*step), step, std::move(complete));
}

void InterstitialAdManager::loadInterstitial(std::string id, std::optional<UnitID::Step> step,
                                             Callback complete) {
    std::weak_ptr<InterstitialAdManager> weak = weak_from_this();
    services::InterstitialAd::load(
        id, [weak, id, step, complete = std::move(complete)](std::shared_ptr<services::InterstitialAd> ad,
                                                             std::optional<services::AdError> error) {
            // The manager may be gone by the time the service answers. The completion still gets
            // false then, so a caller waiting on it is not left hanging.
            auto self = weak.lock();
            if (!self) {
                call(complete, false);
                return;
            }
            self->didLoad(id, step, complete, std::move(ad), error);
        });
}

void InterstitialAdManager::didLoad(const std::string& id, std::optional<UnitID::Step> step,
                                    const Callback& complete, std::shared_ptr<services::InterstitialAd> ad,
                                    const std::optional<services::AdError>& error) {
    // Read before the chain goes on: a completion may change the mode.
    std::string prefix =
        testModeText() +
        std::string(m_unitID.remoteConfigKey ? rawValue(m_unitID.remoteConfigKey->type) : "");
    // Taken before the ad is moved into the queue, as the moved-from pointer would be null when
    // the log below asks.
    const bool filled = ad != nullptr;
    if (filled) {
        // Queued before the completion runs, because the completion made in show takes the ad
        // straight from this queue.
        m_interstitials.push_back(std::move(ad));
        call(complete, true);
    } else {
        // Moves on only when this request had a step and test mode is off now. With h and r set
        // and m empty, a failed h goes to r, and a failed r ends the chain.
        auto next = !isTest() && step ? m_unitID.stepAfter(*step) : std::nullopt;
        if (next) {
            loadInterstitial(m_unitID.idAt(*next), next, complete);
        } else {
            // With every step used up, the remote configuration is requested before the caller is
            // told of the failure.
            GADManager::shared().loadRemoteConfig({});
            call(complete, false);
        }
    }
    if (!filled) {
        // The service gives a reason with every failure; a missing one is still a failure.
        std::string reason = error ? error->localizedDescription : std::string("no ad");
        core::Logger::log(core::LogLevel::Error, prefix + " InterstitialAD " + id + " failed: " + reason,
                          __FILE__, "loadInterstitial(id:complete:)", __LINE__);
    } else {
        core::Logger::log(core::LogLevel::Debug, prefix + " InterstitialAd " + id + " successfully", __FILE__,
                          "loadInterstitial(id:complete:)", __LINE__);
    }
}

// Tries a queued ad first. Without one it either ends at once or, when wait is set and the unit
// has an id, loads one and tries again. The page is held weakly during that load.
void InterstitialAdManager::show(const std::shared_ptr<ui::ViewController>& from, bool wait,
                                 Callback willShow, Callback willEnd, Callback didEnd) {
    ShowCallbacks callbacks{std::move(willShow), std::move(willEnd), std::move(didEnd)};
    // On success willEnd gets false here, right after the presentation is started, and true later
    // when the ad is about to be dismissed. A caller must therefore expect it twice.
    if (shouldPresentAD(from, callbacks)) {
        // The presentation reports itself through the delegate events.
        call(callbacks.willEnd, false);
        return;
    }
    if (!wait || !m_unitID.preferredID()) {
        endWithoutAd(callbacks);
        return;
    }
    std::weak_ptr<InterstitialAdManager> weak = weak_from_this();
    std::weak_ptr<ui::ViewController> weakFrom = from;
    loadPreferred([weak, weakFrom, callbacks](bool loaded) {
        auto self = weak.lock();
        if (loaded && self && self->shouldPresentAD(weakFrom.lock(), callbacks))
            return;
        endWithoutAd(callbacks);
    });
}

// Does more than answer: it takes the oldest ad off the queue and presents it. False means that
// the queue was empty or that the ad refused the controller. A refused ad has already left the
// queue, so the next attempt gets another one.
bool InterstitialAdManager::shouldPresentAD(const std::shared_ptr<ui::ViewController>& controller,
                                            ShowCallbacks callbacks) {
    if (m_interstitials.empty())
        return false;
    m_interstitial = m_interstitials.front();
    m_interstitials.pop_front();
    m_interstitial->setFullScreenContentDelegate(weak_from_this());
    if (auto refusal = m_interstitial->canPresent(controller.get())) {
        core::Logger::log(core::LogLevel::Error, refusal->localizedDescription, __FILE__,
                          "shouldPresentAD(fromController:)", __LINE__);
        return false;
    }
    // Recorded before present, so that an event raised during that call already finds its
    // callbacks.
    m_presentations.push_back({m_interstitial, std::move(callbacks)});
    m_interstitial->present(controller);
    return true;
}

void InterstitialAdManager::loadReplacement() {
    if (m_unitID.preferredID())
        loadPreferred({});
}

// Finds the callbacks by the ad's address and returns a copy, which stays valid after the record
// is erased. Pass finished only for the last event of a presentation; an ad with no record gives
// nullopt.
std::optional<InterstitialAdManager::ShowCallbacks>
InterstitialAdManager::callbacksFor(const services::InterstitialAd& ad, bool finished) {
    auto found = std::find_if(m_presentations.begin(), m_presentations.end(),
                              [&](const Presentation& presentation) { return presentation.ad.get() == &ad; });
    if (found == m_presentations.end())
        return std::nullopt;
    ShowCallbacks callbacks = found->callbacks;
    if (finished)
        m_presentations.erase(found);
    return callbacks;
}

// The order is fixed: willEnd first, then willShow, both with false. didEnd is not called, as
// nothing was presented.
void InterstitialAdManager::endWithoutAd(const ShowCallbacks& callbacks) {
    call(callbacks.willEnd, false);
    call(callbacks.willShow, false);
}

// The record is removed and the replacement requested before the callback runs, so a callback that
// calls show again meets a settled state. Only willShow is told, since show itself sends willEnd
// its false.
void InterstitialAdManager::adDidFailToPresentFullScreenContent(services::InterstitialAd& ad,
                                                                const services::AdError&) {
    auto callbacks = callbacksFor(ad, true);
    loadReplacement();
    if (callbacks)
        call(callbacks->willShow, false);
}

void InterstitialAdManager::adWillPresentFullScreenContent(services::InterstitialAd& ad) {
    if (auto callbacks = callbacksFor(ad, false))
        call(callbacks->willShow, true);
}

void InterstitialAdManager::adWillDismissFullScreenContent(services::InterstitialAd& ad) {
    if (auto callbacks = callbacksFor(ad, false))
        call(callbacks->willEnd, true);
}

void InterstitialAdManager::adDidDismissFullScreenContent(services::InterstitialAd& ad) {
    auto callbacks = callbacksFor(ad, true);
    loadReplacement();
    if (callbacks)
        call(callbacks->didEnd, true);
}

} // namespace foundation
