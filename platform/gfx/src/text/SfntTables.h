#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx::sfnt {

// The table directory of an OpenType or TrueType font, or of each face of a collection (.ttc): what the
// file holds, read without FreeType. Bytes that are not such a font hold no table.

// Whether some face of `font` has a table `tag` ("SVG ").
bool hasTable(std::string_view font, std::string_view tag);

// `font` with every face's directory entry for `tag` taken out, so that no library finds that table;
// the tables themselves stay where they were. Nothing when no face has one, or when `font` is not a font.
std::optional<std::string> withoutTable(std::string_view font, std::string_view tag);

// One face's tables, as a font of its own holds them.
struct Face {
    struct Table {
        std::string tag;
        std::string bytes;
    };
    // 0x00010000 for TrueType outlines, 'OTTO' for CFF ones.
    std::uint32_t version{0};
    std::vector<Table> tables;
};

// The tables of a font of one face (not a collection); nothing when its directory is not whole or a table
// lies past its end.
std::optional<Face> faceOf(std::string_view font);

// The faces as one font: a font of its own for one face, else a collection in which a table of the same tag
// and bytes in several faces is stored once (as a collection's language faces share their outlines). Tables
// start on four-byte boundaries and carry their checksums.
std::string assembled(const std::vector<Face>& faces);

} // namespace gfx::sfnt
