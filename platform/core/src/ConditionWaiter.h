#pragma once

#include <core/RunLoopWaiter.h>

#include <condition_variable>
#include <mutex>

namespace core::detail {

// The default RunLoopWaiter: a condition variable with a "woken" flag so no wake is lost.
class ConditionWaiter final : public RunLoopWaiter {
public:
    void wait(std::optional<double> timeoutSeconds) override;
    void wake() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_woken{false};
};

} // namespace core::detail
