#pragma once

#include <gfx/UserInterfaceStyle.h>

namespace ui {

// The environment a view is shown in; dynamic colours resolve against it.
struct TraitCollection {
    gfx::UserInterfaceStyle userInterfaceStyle{gfx::UserInterfaceStyle::Unspecified};
    // Pixels per point of the screen; 0 when not known (not in a window).
    double displayScale{0};

    bool operator==(const TraitCollection&) const = default;
};

} // namespace ui
