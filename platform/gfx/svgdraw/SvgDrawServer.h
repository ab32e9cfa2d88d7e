#pragma once

// The drawing program's side of its socket: requests are read and answered one at a time until the app
// closes its end. Whatever `draw` does to the process (a crash, running out of memory, running over its
// CPU limit) ends it, and the app sees that; an allocation that fails for the address-space limit is
// answered as such first, so the app can tell it from a crash.

#include "SvgDrawProtocol.h"

#include <cstdint>
#include <span>

namespace gfx::codec::svgdraw {

using Draw = Status (*)(std::span<const std::uint8_t> document, const Request& request,
                        std::span<std::uint8_t> pixels);

// Serves requests on `socket` until it closes; returns the program's exit status.
int serve(int socket, Draw draw);

} // namespace gfx::codec::svgdraw
