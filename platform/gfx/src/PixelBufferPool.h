#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

// Large pixel buffers kept for reuse once their image is gone. Filters make a fresh photo-sized
// result per call, and fresh memory costs a page fault per page on first write (on a virtual
// machine, as much as the filter itself); a kept buffer is mapped already. Only buffers that
// their next user overwrites whole come from here, so their old contents never show. One pool
// per process, any thread, never destroyed.
class PixelBufferPool {
public:
    static PixelBufferPool& shared();

    // A buffer of exactly `size` bytes, contents unspecified: a kept one of that size when there is one.
    std::unique_ptr<std::uint8_t[]> take(std::size_t size);
    // Keeps `buffer` (of `size` bytes) for a later take(), or frees it when it is small or the pool
    // is full. Safe to call while the process exits.
    static void giveBack(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size);

    // Frees every kept buffer; returns their bytes.
    std::size_t releaseIdle();

    // Buffers handed out by take() that were kept ones (for tests).
    std::uint64_t reused() const;

private:
    struct Idle {
        std::size_t size;
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    void keep(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size);

    mutable std::mutex m_mutex;
    std::vector<Idle> m_idle; // oldest first
    std::size_t m_idleBytes{0};
    std::uint64_t m_reused{0};
};

} // namespace gfx
