#pragma once

#include <net/ReachabilitySource.h>

#include <atomic>
#include <mutex>

namespace net {

// A source whose state a test sets. Any thread.
class ManualReachabilitySource final : public ReachabilitySource {
public:
    explicit ManualReachabilitySource(bool reachable = true) : m_reachable(reachable) {}

    // Stores the state and reports a possible change (also when the value is the same).
    void setReachable(bool reachable);

    bool isReachable() const override { return m_reachable; }
    void start(std::function<void()> changed) override;
    void stop() override;

private:
    std::atomic<bool> m_reachable;
    mutable std::mutex m_mutex;
    std::function<void()> m_changed;
};

} // namespace net
