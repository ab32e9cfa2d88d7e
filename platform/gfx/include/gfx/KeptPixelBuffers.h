#pragma once

#include <cstddef>

namespace gfx {

// Frees the large pixel buffers that images leave behind for reuse by the next image of the same size
// (kept up to a bound). For when the work that made them is over, such as a screen that worked on a
// photo closing. Returns the bytes freed. Any thread.
std::size_t releaseKeptPixelBuffers();

} // namespace gfx
