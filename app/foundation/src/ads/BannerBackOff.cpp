#include <foundation/ads/BannerBackOff.h>

#include <services/BannerView.h>

#include <core/DispatchQueue.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace foundation {

namespace {

constexpr double kMaxRetryExponent = 6;

} // namespace

double BannerBackOff::delay(double attempt) {
    return std::pow(2.0, std::min(attempt, kMaxRetryExponent));
}

void BannerBackOff::logFailure(std::string_view message, const core::RepeatedFailureLog::Place& place) {
    // A failure while a retry waits belongs to that retry's step; any other one starts the next step.
    const double step = m_retryPending ? m_retryAttempt : m_retryAttempt + 1;
    m_log.report(message, static_cast<std::uint64_t>(step), place);
}

void BannerBackOff::waitForRetry(services::BannerView& banner) {
    const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                     [&](const auto& other) { return other.lock().get() == &banner; });
    if (!waiting)
        m_waiting.push_back(banner.weakAs<services::BannerView>());
    if (m_retryPending)
        return;
    if (m_beforeRetry)
        m_beforeRetry();
    m_retryAttempt += 1;
    m_retryPending = true;
    core::DispatchQueue::main().asyncAfter(delay(m_retryAttempt), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->retryDue();
    });
}

void BannerBackOff::received(const services::BannerView& banner) {
    std::erase_if(m_waiting, [&](const auto& waiting) {
        auto view = waiting.lock();
        return !view || view.get() == &banner;
    });
}

void BannerBackOff::retryDue() {
    m_retryPending = false;
    // A pending retry does not keep a banner alive; one that went meanwhile is dropped.
    auto waiting = std::exchange(m_waiting, {});
    for (const auto& weak : waiting) {
        if (auto banner = weak.lock())
            banner->load();
    }
}

} // namespace foundation
