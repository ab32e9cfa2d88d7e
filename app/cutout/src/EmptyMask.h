#pragma once

#include <gfx/Forward.h>

#include <cstdint>

namespace cutout {

// A mask that keeps nothing a user could see: every pixel below the alpha the app counts as visible
// (the same bound that trims a cut-out to its picture). An automatic mask like that found no subject.
struct EmptyMask {
    static constexpr std::uint8_t kVisibleAlpha = 11;

    // True when no pixel of `mask` reaches kVisibleAlpha. A mask without an alpha channel keeps
    // everything, so it is never empty. Any thread.
    static bool test(const gfx::Image& mask);
};

} // namespace cutout
