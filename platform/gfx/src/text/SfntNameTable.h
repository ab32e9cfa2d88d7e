#pragma once

// A sanitized face's 'name' table, put back to the names the face shipped with. The sanitizer rewrites the
// PostScript name record (a space becomes '_' in the Macintosh record, and its byte 0x5F is paired with the
// next in the Windows one, "Material张Design张Icons") and makes up records a face lacks ("OTS derived font",
// "OTS-derived-font"), so a face would be registered, and found, under names it never had. The records the
// face did not ship are taken out, and its PostScript name record is written again from the text read from
// the shipped file (FontNames.h), as a Windows record and, when it is ASCII, a Macintosh one. Every other
// record stays as the sanitizer wrote it. Only the sanitizer's output is read here.

#include "FontNames.h"

#include <optional>
#include <string>
#include <string_view>

namespace gfx::sfnt {

// The table to register the face with: `table` itself when its names are the shipped ones already; nothing
// when it is not laid out as a name table.
std::optional<std::string> withShippedNames(std::string_view table, const FontNames::Face& shipped);

} // namespace gfx::sfnt
