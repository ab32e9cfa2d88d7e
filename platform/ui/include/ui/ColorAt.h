#pragma once

#include <ui/Forward.h>

#include <gfx/Color.h>
#include <gfx/Point.h>

#include <optional>

namespace ui {

// The colour `view` and its subviews show at `point` (the view's own space), as the window would draw
// it now (presentation values, at the window's scale): straight alpha, clear where nothing is drawn.
// None outside the bounds. Only the one pixel there is rendered, so it is cheap enough to follow a
// finger. Main thread.
std::optional<gfx::Color> colorAt(View& view, gfx::Point point);

} // namespace ui
