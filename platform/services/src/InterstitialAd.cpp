/*
 * Loads an interstitial through the shared ad service and lets it be presented once. present()
 * asks canPresent(), then either reports the refusal to the delegate or marks the ad used and goes
 * on to beginPresentation(). The notifications all pass through one template that queues them on
 * the main queue, so the delegate is never called from inside present().
 */
#include <services/FullScreenContentDelegate.h>
#include <services/InterstitialAd.h>

#include <ui/View.h>
#include <ui/ViewController.h>

#include <core/DispatchQueue.h>

namespace services {

void InterstitialAd::load(const std::string& adUnitID, Ads::InterstitialCompletion completion) {
    Ads::shared()->loadInterstitial(adUnitID, std::move(completion));
}

InterstitialAd::InterstitialAd(std::string adUnitID) : m_adUnitID(std::move(adUnitID)) {}

InterstitialAd::~InterstitialAd() = default;

std::optional<AdError> InterstitialAd::canPresent(const ui::ViewController* controller) const {
    if (m_used)
        return AdError{AdError::Code::AdAlreadyUsed, "The ad was shown before."};
    if (!controller || !controller->viewIfLoaded() || !controller->viewIfLoaded()->window())
        return AdError{AdError::Code::PresentationFailed, "No view controller in a window to present from."};
    // The service's own conditions are asked last, only for an unused ad with a controller in a
    // window.
    return serviceCanPresent();
}

void InterstitialAd::present(const std::shared_ptr<ui::ViewController>& controller) {
    if (auto refusal = canPresent(controller.get())) {
        notifyFailedToPresent(std::move(*refusal));
        return;
    }
    // Set before presenting begins, so a second present() is refused even while the first is
    // showing. A refusal above leaves the flag alone, and the ad can be tried again.
    m_used = true;
    beginPresentation(controller);
}

template <class Event> void InterstitialAd::notify(Event event) {
    // Holds the ad until the event is told, as the service keeps a presenting ad alive.
    core::DispatchQueue::main().async([self = shared_from_this(), event = std::move(event)] {
        // Looked up when the event runs, not when it was queued: a delegate released in between is
        // simply not told.
        if (auto delegate = self->m_delegate.lock())
            event(*delegate, *self);
    });
}

void InterstitialAd::notifyFailedToPresent(AdError error) {
    notify([error = std::move(error)](FullScreenContentDelegate& delegate, InterstitialAd& ad) {
        delegate.adDidFailToPresentFullScreenContent(ad, error);
    });
}

void InterstitialAd::notifyWillPresent() {
    notify([](FullScreenContentDelegate& delegate, InterstitialAd& ad) {
        delegate.adWillPresentFullScreenContent(ad);
    });
}

void InterstitialAd::notifyWillDismiss() {
    notify([](FullScreenContentDelegate& delegate, InterstitialAd& ad) {
        delegate.adWillDismissFullScreenContent(ad);
    });
}

void InterstitialAd::notifyDidDismiss() {
    notify([](FullScreenContentDelegate& delegate, InterstitialAd& ad) {
        delegate.adDidDismissFullScreenContent(ad);
    });
}

} // namespace services
