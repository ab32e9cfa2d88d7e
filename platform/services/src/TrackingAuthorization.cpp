/*
 * Answers tracking permission requests through one replaceable service behind a mutex, created as
 * LocalTrackingAuthorization when none is set. Both kinds of service report through reportLater,
 * so the completion is queued on the main queue and does not run inside the request.
 */
#include <services/TrackingAuthorization.h>

#include <core/DispatchQueue.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<TrackingAuthorization>& sharedService() {
    static std::shared_ptr<TrackingAuthorization> service;
    return service;
}

void reportLater(TrackingAuthorization::Completion completion, TrackingAuthorizationStatus status) {
    core::DispatchQueue::main().async([completion = std::move(completion), status] {
        if (completion)
            completion(status);
    });
}

} // namespace

std::shared_ptr<TrackingAuthorization> TrackingAuthorization::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedService())
        sharedService() = std::make_shared<LocalTrackingAuthorization>();
    return sharedService();
}

void TrackingAuthorization::setShared(std::shared_ptr<TrackingAuthorization> service) {
    std::lock_guard lock(sharedMutex());
    sharedService() = std::move(service);
}

void LocalTrackingAuthorization::requestTrackingAuthorization(Completion completion) {
    // The status is read now and carried to the completion, so a change before the queue gets
    // there is not seen.
    reportLater(std::move(completion), status());
}

void RecordingTrackingAuthorization::requestTrackingAuthorization(Completion completion) {
    ++m_requests;
    // The scripted decision applies only while nothing is determined. Later requests are still
    // counted but report the status already settled.
    if (m_status == TrackingAuthorizationStatus::NotDetermined)
        m_status = m_decision;
    reportLater(std::move(completion), m_status);
}

} // namespace services
