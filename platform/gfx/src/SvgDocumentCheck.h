#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gfx::codec {

// What an SVG document must be before the SVG library reads it. That library expands entities
// without bound, decodes embedded images and documents outside the pixel limit, and draws whatever
// a reference multiplies; its text layout and path filling grow with the square of their size. So
// the document must be
// - plain UTF-8 (or ASCII) XML text of at most kMaxBytes: no compressed or other-encoded input;
// - free of DOCTYPE and other markup declarations (so no entities) and of processing instructions
//   but the XML declaration (style sheets are loaded through those);
// - free of data: addresses in any spelling the XML and CSS parsers would resolve (character
//   references, CSS escapes, tabs and line feeds inside the address): nothing embedded is decoded;
// - free of filters (their cost is per pixel, from a few bytes) and of url() in style sheets,
//   which could attach references to every element unseen;
// - small once every reference is followed: counting the elements that <use>, url(#…) and href
//   references draw again (a marker once per vertex), at most kMaxDrawnElements elements,
//   kMaxDrawnPathPoints path coordinates and commands, kMaxDrawnTextBytes bytes of text and
//   kMaxDrawnLayers layers (masks, pattern tiles, radial gradients, group opacity and blending, each
//   of which costs about as much as filling the whole picture; when a style sheet sets opacity or
//   blending, every element counts as one).
// A reference that leads back to itself is refused too. What is left grows with the size drawn at:
// these limits keep a picture to a few hundred fills of its area.
class SvgDocumentCheck {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;
    static constexpr std::uint64_t kMaxDrawnElements = 1'000;
    static constexpr std::uint64_t kMaxDrawnPathPoints = 3'000;
    static constexpr std::uint64_t kMaxDrawnTextBytes = 1'000;
    static constexpr std::uint64_t kMaxDrawnLayers = 32;

    // Why `data` must not reach the SVG library, in a few words; nothing when it may.
    static std::optional<std::string> refusal(std::span<const std::uint8_t> data);
};

} // namespace gfx::codec
