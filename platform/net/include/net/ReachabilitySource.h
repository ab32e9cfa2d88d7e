#pragma once

#include <functional>

namespace net {

// Where Reachability learns whether the network can be reached: the machine's routes, or a test double.
class ReachabilitySource {
public:
    virtual ~ReachabilitySource() = default;

    // The state now. Any thread.
    virtual bool isReachable() const = 0;
    // Begins watching; `changed` runs, on any thread, whenever the state may have changed. Called once.
    virtual void start(std::function<void()> changed) = 0;
    // Ends watching; `changed` is not called once stop() returned.
    virtual void stop() = 0;
};

} // namespace net
