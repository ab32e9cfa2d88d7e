/*
 * Keeps loaded animations by key, so that callers asking for a cached or loading key share one
 * player. The first caller leaves a future in the map under the lock, runs the loader outside it,
 * then locks again to trim the cache or drop a failed load. The map and the recency list hold the
 * same keys and change together under the mutex.
 */
#include <media/AnimationCache.h>

#include <media/AnimationPlayer.h>

#include <core/Logger.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <list>
#include <map>
#include <mutex>

namespace media {

struct AnimationCache::State {
    using Future = std::shared_future<std::shared_ptr<AnimationPlayer>>;
    struct Entry {
        Future future;
        std::list<std::string>::iterator recent;
        // Tells this load from a later one under the same key.
        std::uint64_t id;
    };

    std::mutex mutex;
    std::map<std::string, Entry> entries;
    // Most recently used first.
    std::list<std::string> recent;
    std::size_t capacity{64};
    std::uint64_t nextId{0};

    // Walks from the least recently used end; the caller holds the mutex. With capacity 2 and a,
    // b, c in recency order, c still loading, c is skipped and b goes. Loads under way can keep
    // the count above capacity.
    void evict() {
        for (auto key = recent.end(); entries.size() > capacity && key != recent.begin();) {
            --key;
            auto entry = entries.find(*key);
            // An entry still loading has a waiting caller: it stays.
            if (entry->second.future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            entries.erase(entry);
            key = recent.erase(key);
        }
    }
};

AnimationCache& AnimationCache::shared() {
    // Never destroyed: animations may still be asked for while the process exits.
    static auto* cache = new AnimationCache();
    return *cache;
}

AnimationCache::AnimationCache() : m_state(std::make_unique<State>()) {}

AnimationCache::~AnimationCache() = default;

std::shared_ptr<AnimationPlayer> AnimationCache::animation(const std::string& key, const Loader& loader) {
    std::promise<std::shared_ptr<AnimationPlayer>> promise;
    State::Future future;
    bool loading = false;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (auto found = m_state->entries.find(key); found != m_state->entries.end()) {
            m_state->recent.splice(m_state->recent.begin(), m_state->recent, found->second.recent);
            future = found->second.future;
        } else {
            future = promise.get_future().share();
            m_state->recent.push_front(key);
            id = ++m_state->nextId;
            m_state->entries.emplace(key, State::Entry{future, m_state->recent.begin(), id});
            loading = true;
        }
    }
    // Waits without the mutex, which the loading caller needs to finish.
    if (!loading)
        return future.get();

    std::shared_ptr<AnimationPlayer> animation;
    try {
        animation = loader();
    } catch (const std::exception& error) {
        core::Logger::error(std::string("loading an animation failed: ") + error.what());
    }
    // Comes before evict(), which would otherwise take this entry for one still loading. After a
    // failure the waiting callers get null too.
    promise.set_value(animation);
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->entries.find(key);
    // If clear() ran during load 1 and another caller began load 2 for this key, the ids differ
    // and the newer entry is left alone.
    if (found != m_state->entries.end() && found->second.id == id) {
        if (!animation) {
            // A file that failed may be fixed or replaced later: ask again next time.
            m_state->recent.erase(found->second.recent);
            m_state->entries.erase(found);
        } else {
            m_state->evict();
        }
    }
    return animation;
}

std::size_t AnimationCache::count() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

void AnimationCache::clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
    m_state->recent.clear();
}

void AnimationCache::setCapacity(std::size_t capacity) {
    std::lock_guard lock(m_state->mutex);
    // Zero counts as 1, so the latest animation can stay cached.
    m_state->capacity = std::max<std::size_t>(capacity, 1);
    m_state->evict();
}

} // namespace media
