#pragma once

#include <net/ReachabilitySource.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace net {

// Whether the network can be reached, with listeners told on the main queue. A listener hears the
// current state once, in a later turn of the main queue, after it starts listening, and then every
// change. The state a listener is given and isReachable() agree on the main thread.
class Reachability {
public:
    using Listener = std::function<void(bool reachable)>;

    // The program's instance over the machine's routes, made on first use; null only when replaced by
    // setShared(nullptr).
    static std::shared_ptr<Reachability> shared();
    // Replaces the program's instance (tests, hosts with another source).
    static void setShared(std::shared_ptr<Reachability> reachability);

    explicit Reachability(std::shared_ptr<ReachabilitySource> source);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The last state seen on the main queue (the source's state before the first listener). Any thread.
    bool isReachable() const;

    // Main-queue listener; the id ends it through stopListening().
    std::uint64_t startListening(Listener listener);
    void stopListening(std::uint64_t id);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace net
