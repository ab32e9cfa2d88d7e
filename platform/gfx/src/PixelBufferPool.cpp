#include "PixelBufferPool.h"

#include <gfx/KeptPixelBuffers.h>

#include <atomic>

namespace gfx {

namespace {

// Smaller buffers are cheap to get from the allocator; only photo-sized ones are kept.
constexpr std::size_t kMinKeptBytes = std::size_t(1) << 20;
// Idle memory kept at most: a few stages of a filter chain over a large photo.
constexpr std::size_t kMaxIdleBytes = std::size_t(128) << 20;

// True once the pool exists: buffers given back before then are freed.
std::atomic<bool> poolAlive{false};

} // namespace

PixelBufferPool& PixelBufferPool::shared() {
    // Never destroyed: work on other threads may still take, give back or release buffers while the
    // process exits (a release a closed screen asked for, still on a global queue), after the static
    // objects' destructors have run.
    static auto* pool = new PixelBufferPool;
    poolAlive.store(true);
    return *pool;
}

std::unique_ptr<std::uint8_t[]> PixelBufferPool::take(std::size_t size) {
    if (size >= kMinKeptBytes) {
        std::lock_guard lock(m_mutex);
        // The most recently kept buffer of that size: the likeliest to be in the caches still.
        for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it)
            if (it->size == size) {
                auto bytes = std::move(it->bytes);
                m_idleBytes -= size;
                m_idle.erase(std::next(it).base());
                ++m_reused;
                return bytes;
            }
    }
    return std::make_unique_for_overwrite<std::uint8_t[]>(size);
}

void PixelBufferPool::giveBack(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size) {
    if (!buffer || size < kMinKeptBytes || size > kMaxIdleBytes || !poolAlive.load())
        return;
    shared().keep(std::move(buffer), size);
}

void PixelBufferPool::keep(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size) {
    std::vector<Idle> dropped; // freed outside the lock
    std::lock_guard lock(m_mutex);
    while (!m_idle.empty() && m_idleBytes + size > kMaxIdleBytes) {
        m_idleBytes -= m_idle.front().size;
        dropped.push_back(std::move(m_idle.front()));
        m_idle.erase(m_idle.begin());
    }
    m_idle.push_back({size, std::move(buffer)});
    m_idleBytes += size;
}

std::size_t PixelBufferPool::releaseIdle() {
    std::vector<Idle> dropped; // freed outside the lock
    std::lock_guard lock(m_mutex);
    dropped.swap(m_idle);
    const std::size_t bytes = m_idleBytes;
    m_idleBytes = 0;
    return bytes;
}

std::uint64_t PixelBufferPool::reused() const {
    std::lock_guard lock(m_mutex);
    return m_reused;
}

std::size_t releaseKeptPixelBuffers() {
    return PixelBufferPool::shared().releaseIdle();
}

} // namespace gfx
