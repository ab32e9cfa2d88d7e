#pragma once

// What the app and its drawing program say to each other over their socket (a sequenced-packet pair).
// A request's document and picture (width × height × 4 bytes, which the program fills with the drawing as
// premultiplied BGRA, cleared first) are in one of two places (Place). Each answer is one Answer; a
// drawing process serves one request at a time, in order.

#include <cstddef>
#include <cstdint>

namespace gfx::codec::svgdraw {

inline constexpr std::uint32_t kRequestMagic = 0x53564731; // "SVG1"
inline constexpr std::uint32_t kAnswerMagic = 0x53564741;  // "SVGA"

// The exchange area one app process shares with one drawing process: the document at its start, the
// picture after kAreaDocumentBytes. An icon's drawing then needs no memory file made, filled, handed over
// and freed for it: on a virtual machine those calls to the kernel cost more than drawing the icon.
inline constexpr std::size_t kAreaDocumentBytes = std::size_t(1) << 20;
inline constexpr std::size_t kAreaPictureBytes = std::size_t(4) << 20;
inline constexpr std::size_t kAreaBytes = kAreaDocumentBytes + kAreaPictureBytes;

enum class Place : std::uint32_t {
    // The request carries two descriptors: the document (a sealed memfd of `documentBytes`) and the
    // picture (a memfd of exactly the picture's bytes, zero-filled, sealed against a change of size).
    Files = 0,
    // In the exchange area. The first such request carries the area's descriptor (a memfd of exactly
    // kAreaBytes, sealed against a change of size), the later ones none.
    Area = 1,
};

struct Request {
    std::uint32_t magic{kRequestMagic};
    std::uint32_t width{0};
    std::uint32_t height{0};
    Place place{Place::Files};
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
