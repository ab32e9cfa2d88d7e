#pragma once

#include <gfx/Image.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

// The downsampled copies of one set of premultiplied BGRA pixels: level n halves level n - 1 with a
// 2×2 box (odd edges dropped). Built on demand, kept until the pixels go. Any thread.
class ImageLevels {
public:
    // Level `n` (≥ 1) of `base`, building it and the missing levels before it now.
    std::shared_ptr<const Image> level(const std::shared_ptr<const Image>& base, int n);
    // Level `n` if it is built, else null.
    std::shared_ptr<const Image> built(int n) const;
    // Builds up to level `n` on the background worker; `ready` runs on the worker once it is
    // there. Returns false (and never calls `ready`) when the level is already built.
    bool request(const std::shared_ptr<const Image>& base, int n, std::function<void()> ready);

    // Levels built by every image of the process so far.
    static std::uint64_t buildCount();

private:
    std::shared_ptr<const Image> buildUpTo(const std::shared_ptr<const Image>& base, int n);

    mutable std::mutex m_mutex;
    // Guards building, so that two threads never make the same level twice.
    std::mutex m_building;
    std::vector<std::shared_ptr<const Image>> m_levels; // index n - 1
    struct Waiter {
        int level;
        std::function<void()> ready;
    };
    std::vector<Waiter> m_waiters;
    int m_requested{0};
};

} // namespace gfx
