#pragma once

// The kerning a sanitized font would lose. The OpenType sanitizer drops a whole 'kern' table when one of
// its subtables is longer than its 16-bit length can say (a format-0 subtable of more than 10,920 pairs,
// as fonts with thousands of class-free pairs ship it), and HarfBuzz, which takes such a subtable's length
// from the end of the table, kerns with it. What is carried over is read from the original font in the
// sandboxed worker (the font trial), checked pair by pair against the sanitized face, and written anew:
// format-0 horizontal subtables of sorted pairs, each split into subtables whose length fits, which kern
// exactly as the original's did (a pair lies in one subtable only, and HarfBuzz adds what each subtable
// gives). Other kinds of subtables (state machines, class kerning, vertical or cross-stream) are not carried.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx {

class KernCarryOver {
public:
    // Pairs in one written subtable: its header (14 bytes) and its pairs (6 bytes each) within 65,535.
    static constexpr std::size_t kMaxPairsPerSubtable = (65535 - 14) / 6;
    // The largest table carried over (about 700,000 pairs).
    static constexpr std::size_t kMaxTableBytes = std::size_t(4) << 20;

    KernCarryOver() = delete;

    // A 'kern' table for `sanitized` (a single face), rebuilt from that of face `originalFace` of `original`
    // (a font or a collection), when the sanitized face has none and the original's kerns it with format-0
    // horizontal pairs: the same glyph count, every glyph of every pair within it, each subtable's pairs in
    // the order its search needs. Nothing otherwise.
    static std::optional<std::vector<std::uint8_t>> rebuilt(std::span<const std::uint8_t> original,
                                                            std::uint32_t originalFace,
                                                            std::span<const std::uint8_t> sanitized);

    // `sanitized` (a single face without a 'kern' table) with `kern` as its 'kern' table, its other tables
    // as they were; empty when `sanitized` is not such a face. The app and the worker build the font they
    // register and try with this same function, so the two are the same bytes.
    static std::vector<std::uint8_t> withKern(std::span<const std::uint8_t> sanitized,
                                              std::span<const std::uint8_t> kern);
};

} // namespace gfx
