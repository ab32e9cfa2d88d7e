#pragma once

// The worker's side of reading a downloaded font's names (FontNamesParameters.h): FreeType opens each face of
// the font as it came (a WOFF2's tables behind Brotli included), and fontconfig describes it as it would the
// registered face, so that the names are those the shipped file answers to, not those the sanitizer rewrote.

#include "KindHandler.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gfx {

class FontNamesReader {
public:
    FontNamesReader() = delete;
    static sandbox::worker::Status read(FT_Library library, const sandbox::worker::Work& work,
                                        sandbox::worker::Reply& reply);
};

} // namespace gfx
