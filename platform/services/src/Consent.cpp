/*
 * Keeps the program's consent service in a mutex-guarded slot, filled with a LocalConsent on the
 * first read or the first one after null was set. The local service has nothing to ask: its update
 * and its form step both ignore their other arguments and end in success through one helper.
 */
#include <services/Consent.h>

#include <core/DispatchQueue.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Consent>& sharedConsent() {
    static std::shared_ptr<Consent> consent;
    return consent;
}

void succeedLater(Consent::Completion completion) {
    // Queued although the answer is already known, so the completion never runs inside the
    // caller's own call.
    core::DispatchQueue::main().async([completion = std::move(completion)] {
        if (completion)
            completion(std::nullopt);
    });
}

} // namespace

std::shared_ptr<Consent> Consent::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedConsent())
        sharedConsent() = std::make_shared<LocalConsent>();
    return sharedConsent();
}

void Consent::setShared(std::shared_ptr<Consent> consent) {
    std::lock_guard lock(sharedMutex());
    sharedConsent() = std::move(consent);
}

void LocalConsent::requestConsentInfoUpdate(const ConsentRequestParameters&, Completion completion) {
    succeedLater(std::move(completion));
}

void LocalConsent::loadAndPresentIfRequired(const std::shared_ptr<ui::ViewController>&,
                                            Completion completion) {
    succeedLater(std::move(completion));
}

} // namespace services
