#pragma once

#include <gfx/Forward.h>

#include <memory>

// What the X server of $DISPLAY shows in its viewable top-level window of `width` × `height` pixels (the
// SDL window, once it shows a frame of that size), read back over a connection of its own: premultiplied
// BGRA, opaque. Null when there is no such window.
std::shared_ptr<gfx::Image> serverPixels(int width, int height);
