/*
 * Tracks whether the network is reachable and tells listeners on the main queue when that changes.
 * The source's callback only queues a refresh, which reads the source again and compares the
 * answer with the last known value. The state is shared, and queued work holds it weakly, so
 * blocks that run after the object is gone do nothing.
 */
#include <net/Reachability.h>

#include <net/RouteReachabilitySource.h>

#include <core/DispatchQueue.h>

#include <atomic>
#include <vector>

namespace net {

struct Reachability::State {
    std::shared_ptr<ReachabilitySource> source;
    std::atomic<bool> reachable{false};
    std::mutex mutex;
    std::map<std::uint64_t, Listener> listeners;
    std::uint64_t nextId{1};

    // Copied so that the listeners run without the mutex held and may start or stop listening
    // themselves.
    std::vector<Listener> currentListeners() {
        std::lock_guard lock(mutex);
        std::vector<Listener> copy;
        for (const auto& [id, listener] : listeners)
            copy.push_back(listener);
        return copy;
    }

    // Main queue.
    void refresh() {
        bool now = source->isReachable();
        // Only a real change is announced. If the source goes from false to true and back before
        // the main queue runs, the refresh reads false again and stays silent.
        if (now == reachable.exchange(now))
            return;
        for (const auto& listener : currentListeners())
            listener(now);
    }
};

namespace {

std::mutex s_sharedMutex;
// Kept apart from the pointer so that a null passed to setShared stays in force instead of being
// replaced by a new object.
bool s_sharedMade = false;

std::shared_ptr<Reachability>& sharedSlot() {
    // Never deleted, so the shared object is not torn down by static destruction at exit.
    static auto* slot = new std::shared_ptr<Reachability>;
    return *slot;
}

} // namespace

std::shared_ptr<Reachability> Reachability::shared() {
    std::lock_guard lock(s_sharedMutex);
    if (!s_sharedMade) {
        s_sharedMade = true;
        sharedSlot() = std::make_shared<Reachability>(std::make_shared<RouteReachabilitySource>());
    }
    return sharedSlot();
}

void Reachability::setShared(std::shared_ptr<Reachability> reachability) {
    std::lock_guard lock(s_sharedMutex);
    s_sharedMade = true;
    sharedSlot() = std::move(reachability);
}

Reachability::Reachability(std::shared_ptr<ReachabilitySource> source) : m_state(std::make_shared<State>()) {
    m_state->source = std::move(source);
    // Read before the source starts, so that the first refresh has a value to compare with.
    m_state->reachable = m_state->source->isReachable();
    std::weak_ptr<State> weak = m_state;
    m_state->source->start([weak] {
        core::DispatchQueue::main().async([weak] {
            if (auto state = weak.lock())
                state->refresh();
        });
    });
}

Reachability::~Reachability() {
    m_state->source->stop();
}

bool Reachability::isReachable() const {
    return m_state->reachable;
}

std::uint64_t Reachability::startListening(Listener listener) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        id = m_state->nextId++;
        m_state->listeners.emplace(id, std::move(listener));
    }
    std::weak_ptr<State> weak = m_state;
    // Gives the new listener the current value, later and on the main queue rather than inside
    // this call. A refresh queued earlier may already have told it the same value.
    core::DispatchQueue::main().async([weak, id] {
        auto state = weak.lock();
        if (!state)
            return;
        Listener listener;
        {
            std::lock_guard lock(state->mutex);
            // Looked up again because stopListening may have run in the meantime; the first call
            // is then skipped.
            auto found = state->listeners.find(id);
            if (found == state->listeners.end())
                return;
            listener = found->second;
        }
        listener(state->reachable);
    });
    return id;
}

void Reachability::stopListening(std::uint64_t id) {
    std::lock_guard lock(m_state->mutex);
    m_state->listeners.erase(id);
}

} // namespace net
