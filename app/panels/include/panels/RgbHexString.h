#pragma once

#include <gfx/Color.h>

#include <string>

namespace panels {

// "#RRGGBB" in upper case, each component × 255 rounded half away from zero, the way the outline and
// shadow lists write their colours; empty for a colour that is not RGB (a grey or a pattern), which so
// never matches a list entry. Any thread.
std::string rgbHexString(const gfx::Color& color);

} // namespace panels
