#pragma once

#include <core/RepeatedFailureLog.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace services {
class BannerView;
}

namespace foundation {

// One back-off for every bottom banner of the program. Screens come and go, each with a banner of its
// own, but an ad service that cannot fill one banner cannot fill the next: a new screen must not start
// the delays again, nor reload the configuration once more.
//
// A banner that ran out of ids waits for the next retry. When none is pending, its failure calls
// `beforeRetry` (the configuration reload) and schedules one on the main queue after 2, 4, 8, 16, 32,
// then 64 seconds for every later retry; a failure while one is pending only adds its banner. When the
// retry falls due, every waiting banner still alive asks again. The count of retries only grows.
//
// Failures are logged through a RepeatedFailureLog whose rounds are the back-off's steps: a repeated
// failure is written once per step at most, and at most once a minute. Main thread only.
class BannerBackOff : public std::enable_shared_from_this<BannerBackOff> {
public:
    explicit BannerBackOff(std::function<void()> beforeRetry) : m_beforeRetry(std::move(beforeRetry)) {}

    // Seconds before retry number `attempt` (from 1).
    static double delay(double attempt);

    // Retries scheduled so far.
    double retryAttempt() const { return m_retryAttempt; }
    bool isRetryPending() const { return m_retryPending; }

    // Logs a failed request (an error line unless it repeats one of this step or of the last minute).
    void logFailure(std::string_view message, const core::RepeatedFailureLog::Place& place);
    // `banner` ran out of ids: it requests again at the next retry.
    void waitForRetry(services::BannerView& banner);
    // A filled banner waits no longer.
    void received(const services::BannerView& banner);

private:
    void retryDue();

    std::function<void()> m_beforeRetry;
    double m_retryAttempt{0};
    bool m_retryPending{false};
    std::vector<std::weak_ptr<services::BannerView>> m_waiting;
    core::RepeatedFailureLog m_log;
};

} // namespace foundation
