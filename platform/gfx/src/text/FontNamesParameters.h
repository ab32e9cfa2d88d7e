#pragma once

// A request of the font trial kind (sandbox::Kind::FontTrial) that reads a downloaded font's names instead of
// trying it, as the app's side (FontNames.h) and the worker's (gfx/worker/FontNamesReader.cpp) lay it out.
// The worker tells the two apart by the parameters' size (a trial's are FontTrialParameters). The request's
// input is the font as it was downloaded (an sfnt, a collection, a WOFF or a WOFF2); its output is the names
// of each face, in order:
//   flags (1 byte: kOwnPostScriptName), the name IDs 1 to 6 the face has a record of (1 byte, ID n at bit
//   n-1), then the PostScript name, family, full name, style and the PostScript name record's text, each as a
//   two-byte big-endian length and that many bytes of UTF-8.
// The answer also counts the glyphs the faces map, as a trial counts them, up to the request's most: how
// many workers the font's trial will take is known while the font is being sanitized.

#include <cstdint>

namespace gfx {

struct FontNamesRequest {
    static constexpr std::uint32_t kMagic = 0x6E616D65; // 'name'
    std::uint32_t magic{kMagic};
    // The most faces named, and bytes of one name; a font with more faces is not read.
    std::uint32_t maxFaces{0};
    std::uint32_t maxNameBytes{0};
    // The most text a face's name records may hold together; a face with more is not read.
    std::uint32_t maxNameTextBytes{0};
    // The most glyphs counted, all faces together.
    std::uint32_t maxGlyphsCounted{0};
};

struct FontNamesAnswer {
    static constexpr std::uint8_t kOwnPostScriptName = 1;
    static constexpr std::uint32_t kRead = 0;
    static constexpr std::uint32_t kNotOpened = 1;
    static constexpr std::uint32_t kTooMuchNameText = 2;
    // kRead, kTooMuchNameText, or kNotOpened: FreeType opened no face of it, or it has more faces than asked
    // for.
    std::uint32_t failure{kRead};
    std::uint32_t faces{0};
    // The distinct glyphs each face maps through the character map FreeType selects, added up over the
    // faces drawn from outlines and over those with bitmap strikes; counting stops at maxGlyphsCounted.
    std::uint32_t outlineGlyphs{0};
    std::uint32_t pictureGlyphs{0};
};

} // namespace gfx
