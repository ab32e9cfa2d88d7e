#pragma once

// What the app and its drawing program say to each other over their socket (a sequenced-packet pair).
// Each request carries two descriptors: the document (a sealed memfd of `documentBytes`) and the picture
// (a memfd of exactly width × height × 4 bytes, zero-filled, which the program fills with the drawing as
// premultiplied BGRA). Each answer is one Answer; a drawing process serves one request at a time, in order.

#include <cstdint>

namespace gfx::codec::svgdraw {

inline constexpr std::uint32_t kRequestMagic = 0x53564731; // "SVG1"
inline constexpr std::uint32_t kAnswerMagic = 0x53564741;  // "SVGA"

struct Request {
    std::uint32_t magic{kRequestMagic};
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::uint32_t reserved{0};
    // The area of the picture the document's viewport fills, in pixels.
    double viewportWidth{0};
    double viewportHeight{0};
    std::uint64_t documentBytes{0};
};

enum class Status : std::uint32_t {
    Drawn = 0,
    // The SVG library did not read or did not draw the document.
    NotDrawn = 1,
    // An allocation failed: the address-space limit was reached.
    OutOfMemory = 2,
    // The request or its descriptors did not make sense.
    BadRequest = 3,
};

struct Answer {
    std::uint32_t magic{kAnswerMagic};
    Status status{Status::Drawn};
    std::uint32_t width{0};
    std::uint32_t height{0};
};

} // namespace gfx::codec::svgdraw
