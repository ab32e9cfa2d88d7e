#include <gfx/FreedMemory.h>

#include <core/DispatchQueue.h>

#include <gfx/KeptPixelBuffers.h>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gfx {

namespace {

// Two allocator pools for the whole process instead of the allocator's default of eight per core. Every
// thread that allocates (the networks' workers, the row threads, the decoders) otherwise gets a pool of its
// own, and photo-sized buffers freed into one pool are not reused by another: ten photos worked on in one
// run grew the pools by half a gigabyte of free memory. Set while the program starts, before its threads
// exist.
[[maybe_unused]] const bool s_fewPools = [] {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
    return true;
}();

std::atomic<bool> s_waiting{false};
std::atomic<std::uint64_t> s_releases{0};

} // namespace

void FreedMemory::releaseSoon() {
    if (s_waiting.exchange(true))
        return;
    core::DispatchQueue::main().async([] {
        core::DispatchQueue::global().async([] {
            s_waiting = false;
            releaseNow();
        });
    });
}

void FreedMemory::releaseNow() {
    gfx::releaseKeptPixelBuffers();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++s_releases;
}

std::uint64_t FreedMemory::releases() {
    return s_releases.load();
}

} // namespace gfx
