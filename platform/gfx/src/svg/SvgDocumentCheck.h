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
// - made only of what SvgAllowlist lists, in every spelling (so no filter, filter function, mask,
//   marker, image or nested document), and free of url() in style sheets, which could attach
//   references to every element unseen;
// - dashed, if at all, by stroke-dasharray lists of at most kMaxDashEntries plain lengths, with
//   font sizes as plain lengths too (units and percentages multiply down a tree of groups);
// - small once every reference is followed: counting the elements that <use>, url(#…) and href
//   references draw again (a marker once per vertex), at most kMaxDrawnElements elements,
//   kMaxDrawnPathPoints path coordinates and commands, kMaxDrawnTextBytes bytes of text (a letter
//   larger than 16 counting as its size over 16),
//   kMaxDrawnLayers layers (masks, pattern tiles, radial gradients, group opacity and blending, each
//   of which costs about as much as filling the whole picture; when a style sheet sets opacity or
//   blending, every element counts as one) and kMaxDrawnDashes dashes (every outline, bounded from
//   its coordinates, a glyph's from the largest font size, dashed as densely as anywhere).
// A reference that leads back to itself is refused too.
//
// What it then costs grows with the size it is drawn at: an element that fills the picture, a letter,
// a dash, or a layer, costs about that many pixels, and path points cost by the rows they cross. So a
// document is drawn only at sizes where its elements, letters, dashes, path points (kPathPointsPerFill
// to a fill) and layers (a layer counting as kLayerFills fills) would fill the picture at most
// kMaxPixelFills pixels in all, an element's rows each counting kElementRowPixels more; the layers it
// holds open at once then take a few tens of megabytes at most. At the pixel limit of 64 MP that leaves
// 6 or 7 fills: a plain shape of a few elements and a few dozen points.
class SvgDocumentCheck {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;
    static constexpr std::uint64_t kMaxDrawnElements = 1'000;
    static constexpr std::uint64_t kMaxDrawnPathPoints = 3'000;
    static constexpr std::uint64_t kMaxDrawnTextBytes = 1'000;
    static constexpr std::uint64_t kMaxDrawnLayers = 32;
    static constexpr std::uint64_t kMaxDrawnDashes = 10'000;
    static constexpr std::size_t kMaxDashEntries = 16;
    // Measured at 2000 × 2000 pixels: group opacity costs about 50 fills, a mask (two layers) 100; at
    // 512 × 512, a third of that.
    static constexpr std::uint64_t kLayerFills = 50;
    // Measured at 4000 × 3000 pixels: a path of 990 lines stroked wider than the picture with round
    // joins (2,971 points and commands) costs about 75 fills, unstroked and crossing itself everywhere
    // about 23.
    static constexpr std::uint64_t kPathPointsPerFill = 16;
    // 2,000 fills of a 512 × 512 picture's pixels.
    static constexpr std::uint64_t kMaxPixelFills = std::uint64_t(512) * 512 * 2'000;
    // Each row an element covers costs about as much as this many pixels more: large translucent circles
    // cost about 1 ns a pixel drawn at 4000 × 3000 but 4 ns drawn at 512 × 512. So an element's fill of a
    // `width` × `height` picture counts (`width` + kElementRowPixels) × `height` pixels.
    static constexpr std::uint64_t kElementRowPixels = 1'500;

    explicit SvgDocumentCheck(std::span<const std::uint8_t> data);

    // Why the document must not reach the SVG library, in a few words; nothing when it may.
    const std::optional<std::string>& refusal() const { return m_refusal; }
    // Why it must not be drawn at `width` × `height` pixels; nothing when it may.
    std::optional<std::string> refusalAt(std::uint64_t width, std::uint64_t height) const;

private:
    std::optional<std::string> m_refusal;
    // Whole-picture fills its drawing costs.
    std::uint64_t m_fills{0};
    // Of which elements.
    std::uint64_t m_elementFills{0};
};

} // namespace gfx::codec
