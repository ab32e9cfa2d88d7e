#pragma once

#include <media/Forward.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace media {

// The process-wide cache of parsed animations, by key (a file's path plus its image provider's key):
// the same file parses once, however many views and threads ask for it. A thread asking for a key that
// another thread is loading waits for that load. Failed loads are not kept. Keeps the most recently used
// entries up to a count. Any thread.
class AnimationCache {
public:
    static AnimationCache& shared();

    using Loader = std::function<std::shared_ptr<AnimationPlayer>()>;
    // The entry for `key`, loaded with `loader` when there is none.
    std::shared_ptr<AnimationPlayer> animation(const std::string& key, const Loader& loader);

    std::size_t count() const;
    void clear();
    void setCapacity(std::size_t capacity);

private:
    AnimationCache();
    ~AnimationCache();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace media
