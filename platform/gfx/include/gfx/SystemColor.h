#pragma once

#include <gfx/Color.h>

namespace gfx {

// The platform's semantic colours: dynamic colours with a light and a dark value, a new colour on
// every call.
struct SystemColor {
    // Text of secondary importance (translucent grey over the background).
    static Color secondaryLabel();
    // Thin lines between pieces of content (translucent).
    static Color separator();
    // The plain background of a screen.
    static Color systemBackground();
    // The background of a screen of grouped content.
    static Color systemGroupedBackground();
};

} // namespace gfx
