#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gfx::sfnt {

// The table directory of an OpenType or TrueType font, or of each face of a collection (.ttc): what the
// file holds, read without FreeType. Bytes that are not such a font hold no table.

// Whether some face of `font` has a table `tag` ("SVG ").
bool hasTable(std::string_view font, std::string_view tag);

// `font` with every face's directory entry for `tag` taken out, so that no library finds that table;
// the tables themselves stay where they were. Nothing when no face has one, or when `font` is not a font.
std::optional<std::string> withoutTable(std::string_view font, std::string_view tag);

} // namespace gfx::sfnt
