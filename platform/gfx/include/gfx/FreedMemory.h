#pragma once

#include <cstdint>

namespace gfx {

// Memory the program has freed but the allocator still holds. A screen that works on whole photos frees
// tens of megabytes of buffers when it closes; the allocator keeps them in its per-thread pools, which
// hand pages back to the system only from their ends, so the resident size climbed with every photo
// worked on although the memory was free. Giving the free pages back after such a screen closes keeps
// the resident size where the live memory is; the photo-sized buffers kept for the next image of the same
// size go too, as the screen that would reuse them is gone. The process keeps two allocator pools rather
// than one per thread, so memory freed by one thread is reused by the next (set as the program starts).
class FreedMemory {
public:
    // Gives the allocator's free pages back to the system off the main thread, after the current turn of
    // the main queue (a screen being torn down is gone by then). A request made while one waits joins it.
    // Any thread.
    static void releaseSoon();
    // Gives them back now, on the calling thread. Any thread.
    static void releaseNow();
    // How many releases have run in this process.
    static std::uint64_t releases();
};

} // namespace gfx
