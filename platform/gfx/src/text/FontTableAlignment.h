#pragma once

// The OpenType sanitizer refuses a font whose tables do not start on a four-byte boundary, as the format
// asks; some ordinary fonts were written with tables anywhere (WenQuanYi Zen Hei's collection, by an old
// FontForge). Before the sanitizer sees a font, its tables are copied to aligned places and its directories
// pointed at them: the bytes of each table stay the same, and so do their checksums. Only the directories are
// read here (the sanitizer reads the rest); a font whose directories are not whole is handed on as it came,
// for the sanitizer to refuse.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx {

class FontTableAlignment {
public:
    FontTableAlignment() = delete;

    // The most faces a collection may name (the font trial refuses more).
    static constexpr std::uint32_t kMaxFaces = 64;
    // The most tables a face may list (ordinary fonts list under 40).
    static constexpr std::uint16_t kMaxTables = 1024;

    // The font with its tables aligned; none when every table already is, or when its directories are not
    // whole (a table past the end, a collection of too many faces, a face of too many tables, tables
    // that overlap, a file too short for its header).
    static std::optional<std::vector<std::uint8_t>> aligned(std::span<const std::uint8_t> font);
};

} // namespace gfx
