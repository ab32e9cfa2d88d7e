/*
 * Plays the part of an ads service from scripted outcomes while recording the calls made to it. A
 * request takes its outcome at once, from the format's queue or else its default, and delivers it
 * later on the main queue. A loaded interstitial presents a placeholder controller and registers
 * itself with the service, so that dismissPresentedAd() can later close it. The service holds the
 * presented ad strongly and the ad refers back weakly, which avoids an ownership cycle.
 */
#include <services/FullScreenPlaceholderController.h>
#include <services/InterstitialAd.h>
#include <services/NativeAd.h>
#include <services/RecordingAds.h>

#include <ui/ViewController.h>

#include <core/DispatchQueue.h>

namespace services {

namespace {

// Even a zero or negative delay goes through the queue, so completions do not run inside the
// request that caused them.
void reply(double delay, std::function<void()> work) {
    if (delay > 0)
        core::DispatchQueue::main().asyncAfter(delay, std::move(work));
    else
        core::DispatchQueue::main().async(std::move(work));
}

// The enum value is used directly as an index, so m_scripts and m_defaults need an entry for each
// format.
std::size_t slot(RecordingAds::Format format) {
    return static_cast<std::size_t>(format);
}

} // namespace

class RecordingAds::ScriptedInterstitial final : public InterstitialAd {
public:
    ScriptedInterstitial(std::string adUnitID, std::weak_ptr<RecordingAds> service)
        : InterstitialAd(std::move(adUnitID)), m_service(std::move(service)) {}

    void dismissed(const std::shared_ptr<FullScreenPlaceholderController>& placeholder) {
        notifyWillDismiss();
        // The service has already let go of the ad by now, so the captured pointer keeps it alive
        // until the dismissal has finished.
        auto self = std::static_pointer_cast<ScriptedInterstitial>(shared_from_this());
        placeholder->dismiss(false, [self] { self->notifyDidDismiss(); });
    }

private:
    // The refusal is read without being cleared, so it applies to each query until it is changed,
    // unlike the presentation failure below.
    std::optional<AdError> serviceCanPresent() const override {
        auto service = m_service.lock();
        if (!service)
            return AdError{AdError::Code::Internal, "The ads service is gone."};
        service->record("canPresent", adUnitID());
        return service->m_canPresentRefusal;
    }

    void beginPresentation(const std::shared_ptr<ui::ViewController>& controller) override {
        auto service = m_service.lock();
        if (!service) {
            notifyFailedToPresent(AdError{AdError::Code::Internal, "The ads service is gone."});
            return;
        }
        service->record("present", adUnitID());
        // The exchange uses the failure up: one presentation fails and the following one goes
        // ahead.
        if (auto failure = std::exchange(service->m_presentationFailure, std::nullopt)) {
            notifyFailedToPresent(std::move(*failure));
            return;
        }
        auto placeholder = ui::make<FullScreenPlaceholderController>("interstitial");
        // Registered before the will-present notification, so a listener asking for the presented
        // placeholder during that call already finds it.
        service->m_presentedAd = std::static_pointer_cast<ScriptedInterstitial>(shared_from_this());
        service->m_presentedPlaceholder = placeholder;
        notifyWillPresent();
        controller->present(placeholder, false);
    }

    std::weak_ptr<RecordingAds> m_service;
};

void RecordingAds::script(Format format, Outcome outcome) {
    m_scripts[slot(format)].push_back(std::move(outcome));
}

void RecordingAds::setDefaultOutcome(Format format, Outcome outcome) {
    m_defaults[slot(format)] = std::move(outcome);
}

// Scripted outcomes are used first in, first out. With one scripted error and a successful
// default, the first request fails and later ones succeed. A request with an empty id still uses
// up a scripted entry, though its error is replaced.
RecordingAds::Outcome RecordingAds::nextOutcome(Format format, const std::string& adUnitID) {
    auto& queue = m_scripts[slot(format)];
    Outcome outcome = m_defaults[slot(format)];
    if (!queue.empty()) {
        outcome = std::move(queue.front());
        queue.pop_front();
    }
    // As with a real service, a request without an id is never filled.
    if (adUnitID.empty())
        outcome.error = AdError::invalidRequest("Invalid Request: no ad unit id.");
    return outcome;
}

void RecordingAds::record(std::string operation, std::string adUnitID) {
    m_calls.push_back(Call{std::move(operation), std::move(adUnitID)});
}

std::vector<std::string> RecordingAds::operations() const {
    std::vector<std::string> names;
    for (const auto& call : m_calls)
        names.push_back(call.operation);
    return names;
}

bool RecordingAds::dismissPresentedAd() {
    if (!m_presentedAd)
        return false;
    record("dismiss", m_presentedAd->adUnitID());
    // Both members are emptied before any notification goes out, so a listener that calls back in
    // finds no presented ad, and a new ad it presents is not overwritten afterwards.
    auto ad = std::exchange(m_presentedAd, nullptr);
    auto placeholder = std::exchange(m_presentedPlaceholder, nullptr);
    ad->dismissed(placeholder);
    return true;
}

std::shared_ptr<FullScreenPlaceholderController> RecordingAds::presentedPlaceholder() const {
    return m_presentedPlaceholder;
}

void RecordingAds::start() {
    record("start");
}

void RecordingAds::requestBanner(const std::string& adUnitID, BannerCompletion completion) {
    record("requestBanner", adUnitID);
    auto outcome = nextOutcome(Format::Banner, adUnitID);
    reply(outcome.delay, [error = outcome.error, completion = std::move(completion)] {
        if (completion)
            completion(error);
    });
}

void RecordingAds::loadInterstitial(const std::string& adUnitID, InterstitialCompletion completion) {
    record("loadInterstitial", adUnitID);
    // Chosen when the request is made, so scripts added during the delay affect later requests. On
    // an error the completion receives a null ad beside it.
    auto outcome = nextOutcome(Format::Interstitial, adUnitID);
    std::shared_ptr<InterstitialAd> ad;
    if (!outcome.error)
        ad = std::make_shared<ScriptedInterstitial>(adUnitID, weak_from_this());
    reply(outcome.delay, [ad, error = outcome.error, completion = std::move(completion)] {
        if (completion)
            completion(ad, error);
    });
}

void RecordingAds::loadNativeAd(const std::string& adUnitID, NativeAdCompletion completion) {
    record("loadNativeAd", adUnitID);
    auto outcome = nextOutcome(Format::Native, adUnitID);
    std::shared_ptr<NativeAd> ad;
    // The assets are copied from the outcome, so each request that falls back to the default gets
    // an ad object of its own.
    if (!outcome.error)
        ad = std::make_shared<NativeAd>(adUnitID, outcome.nativeAssets);
    reply(outcome.delay, [ad, error = outcome.error, completion = std::move(completion)] {
        if (completion)
            completion(ad, error);
    });
}

} // namespace services
