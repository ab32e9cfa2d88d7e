#pragma once

#include <gfx/Size.h>

namespace services {

// The size in points of a banner ad.
struct AdSize {
    gfx::Size size;

    // The standard banner: 320 × 50 points.
    static constexpr AdSize banner() { return AdSize{gfx::Size{320, 50}}; }

    bool operator==(const AdSize& other) const = default;
};

} // namespace services
