#pragma once

// The parameters of a request of the SVG kind (sandbox::Kind::SvgDraw), as the app's side (SvgDrawWall.h)
// and the worker's (gfx/worker/SvgDrawKind.cpp) lay them out. The request's input is the document the shape
// model wrote; its output, exactly width × height × 4 bytes, the picture as premultiplied BGRA rows, tightly
// packed.

#include <cstdint>

namespace gfx::codec {

struct SvgDrawParameters {
    std::uint32_t width{0};
    std::uint32_t height{0};
    // The area of the picture the document's viewport fills, in pixels, from the top left.
    double viewportWidth{0};
    double viewportHeight{0};
};

} // namespace gfx::codec
