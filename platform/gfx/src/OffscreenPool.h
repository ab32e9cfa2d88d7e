#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

// Pixel buffers for the offscreen groups of transparency layers, kept from one frame to the next.
// A fresh buffer per group (what Cairo's own groups do) costs an allocation, zeroed memory and
// page faults every frame; a pooled one only needs clearing. One pool per process, any thread.
class OffscreenPool {
public:
    static OffscreenPool& shared();

    // A cleared ARGB32 image surface of width × height pixels over a pooled buffer; the buffer goes
    // back to the pool when the surface is destroyed. Null when no buffer can be had.
    cairo_surface_t* take(int width, int height);

    // Buffers made so far (not reused ones).
    std::uint64_t buffersMade() const;

private:
    struct Buffer {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size{0};
    };
    static void release(void* buffer);
    void giveBack(std::unique_ptr<Buffer> buffer);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Buffer>> m_idle;
    std::uint64_t m_made{0};
};

} // namespace gfx
