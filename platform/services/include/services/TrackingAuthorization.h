#pragma once

#include <functional>
#include <memory>

namespace services {

enum class TrackingAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// The tracking-authorisation service: whether the app may track the user across other companies' apps,
// and the one-time request that asks. The request's completion runs exactly once, on the main queue,
// never inside the call. Main thread only.
class TrackingAuthorization {
public:
    using Completion = std::function<void(TrackingAuthorizationStatus)>;

    virtual ~TrackingAuthorization() = default;

    virtual TrackingAuthorizationStatus status() const = 0;
    // Asks the user when the status is not determined; otherwise reports the status as it is.
    virtual void requestTrackingAuthorization(Completion completion) = 0;

    // The program's service: a LocalTrackingAuthorization until replaced.
    static std::shared_ptr<TrackingAuthorization> shared();
    // Replaces it (a RecordingTrackingAuthorization in tests); null brings back the local one.
    static void setShared(std::shared_ptr<TrackingAuthorization> service);
};

// This platform's service: nothing tracks here, so the status is "restricted" (the user cannot be
// asked) and every request reports it in the next run-loop turn.
class LocalTrackingAuthorization final : public TrackingAuthorization {
public:
    TrackingAuthorizationStatus status() const override { return TrackingAuthorizationStatus::Restricted; }
    void requestTrackingAuthorization(Completion completion) override;
};

// A scripted service for tests: the status is set by the test, and a request made while it is "not
// determined" ends with the chosen decision (the status then holds it). Requests are counted.
class RecordingTrackingAuthorization final : public TrackingAuthorization {
public:
    void setStatus(TrackingAuthorizationStatus status) { m_status = status; }
    void setDecision(TrackingAuthorizationStatus decision) { m_decision = decision; }
    int requestCount() const { return m_requests; }

    TrackingAuthorizationStatus status() const override { return m_status; }
    void requestTrackingAuthorization(Completion completion) override;

private:
    TrackingAuthorizationStatus m_status{TrackingAuthorizationStatus::NotDetermined};
    TrackingAuthorizationStatus m_decision{TrackingAuthorizationStatus::Denied};
    int m_requests{0};
};

} // namespace services
