#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>

namespace gfx {

// What text drawing holds a font's glyphs to, whatever the font file says: a glyph past a bound is
// not handed to the library it would tie up or break, and the log says so once for that font.
// Callers hold the font library's lock.
class GlyphLimits {
public:
    // Stroking a glyph costs Cairo time that grows with its outline's points, and far faster where many
    // edges crowd the same pixels: 32,000 points within an em, with round joins, take seconds at 17
    // points. The most intricate outlines of Debian's fonts have about 1,300 points (Noto Sans Egyptian
    // Hieroglyphs); three times that may be stroked, a glyph past it is filled instead.
    static constexpr unsigned kMaxStrokedPoints = 4096;
    // FreeType refuses to rasterise a glyph more than 32,767 pixels across, and Cairo then leaves the
    // font and the drawing in error for good: nothing drawn after it in that context would show.
    static constexpr double kMaxRasterSide = 32000;

    using GlyphString = std::unique_ptr<PangoGlyphString, void (*)(PangoGlyphString*)>;
    struct StrokeSplit {
        // The glyphs to stroke (those past the bound left out); null when every glyph may be stroked.
        GlyphString stroked{nullptr, pango_glyph_string_free};
        // The glyphs past the bound, to be filled in place of their stroke (the others left out); null
        // when there are none.
        GlyphString filled{nullptr, pango_glyph_string_free};
    };
    static StrokeSplit splitForStroke(PangoFont* font, const PangoGlyphString* glyphs);

    // Whether each of `glyphs` stays within what FreeType rasterises when drawn through `toDevice` (a
    // user-space-to-device transform, the glyphs laid from its origin).
    static bool rasterizable(PangoFont* font, const PangoGlyphString* glyphs, const cairo_matrix_t& toDevice);
};

} // namespace gfx
