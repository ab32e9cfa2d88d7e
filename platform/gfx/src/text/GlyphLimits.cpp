/*
 * Sorts the glyphs of a run by what Cairo and FreeType can take, using outline points for strokes
 * and device size for drawing at all. The stroke check splits a run into two parallel strings,
 * while the size check gives one answer for the whole run. Point verdicts and logged messages stay
 * in function-local statics that nothing here locks, so callers have to serialise their calls.
 */
#include "GlyphLimits.h"

#include "FontLibrary.h"

#include <core/Logger.h>

#include <cairo-ft.h>
#include <pango/pangocairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

namespace gfx {

namespace {

// A font by its face, whatever its size: what the counts and the log are kept for.
std::string faceKey(PangoFont* font) {
    // Dropping the size lets 12 and 24 point uses of one face share a key, which suits the point
    // counts because they come from the unscaled outline.
    PangoFontDescription* description = pango_font_describe(font);
    pango_font_description_unset_fields(description, PANGO_FONT_MASK_SIZE);
    char* text = pango_font_description_to_string(description);
    std::string key(text);
    g_free(text);
    pango_font_description_free(description);
    return key;
}

// The family as the log names it: a name, not whatever length the file gave it.
std::string familyForLog(PangoFont* font) {
    std::string family = FontLibrary::familyOf(font);
    constexpr std::size_t kShown = 80;
    return family.size() > kShown ? family.substr(0, kShown) + "…" : family;
}

void logOnce(PangoFont* font, const std::string& key, const char* what) {
    static std::set<std::pair<std::string, std::string>> logged;
    // The insertion tells whether the pair is new, so one font can log two different messages but
    // not the same one twice.
    if (logged.emplace(key, what).second)
        core::Logger::error("the font \"" + familyForLog(font) + "\" " + what);
}

// The points of a glyph's outline, as FreeType loads it unscaled; 0 without an outline.
unsigned pointsOf(PangoFont* font, PangoGlyph glyph) {
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS ||
        cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT)
        return 0;
    // Once a face is obtained it stays locked until the unlock call below, so no return may come
    // between the two.
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (!face)
        return 0;
    unsigned points = 0;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        points = unsigned(std::max<short>(face->glyph->outline.n_points, 0));
    cairo_ft_scaled_font_unlock_face(scaled);
    return points;
}

bool realGlyph(PangoGlyph glyph) {
    // Pango reserves these values for blanks, bad input and characters without a glyph; they are
    // not indices FreeType could load.
    return glyph != PANGO_GLYPH_EMPTY && glyph != PANGO_GLYPH_INVALID_INPUT &&
           !(glyph & PANGO_GLYPH_UNKNOWN_FLAG);
}

} // namespace

GlyphLimits::StrokeSplit GlyphLimits::splitForStroke(PangoFont* font, const PangoGlyphString* glyphs) {
    StrokeSplit split;
    if (!font || !glyphs)
        return split;
    // Whether each glyph of a face may be stroked, found once.
    static std::unordered_map<std::string, std::unordered_map<PangoGlyph, bool>> strokable;
    const std::string key = faceKey(font);
    auto& known = strokable[key];
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyph glyph = glyphs->glyphs[i].glyph;
        if (!realGlyph(glyph))
            continue;
        auto found = known.find(glyph);
        if (found == known.end())
            found = known.emplace(glyph, pointsOf(font, glyph) <= kMaxStrokedPoints).first;
        if (found->second)
            continue;
        if (!split.stroked) {
            // Both copies keep the run's widths and offsets, so a glyph blanked in one still holds
            // its space and the two drawings line up. For A B C where B has 5,000 points, A _ C is
            // stroked and _ B _ is filled.
            split.stroked.reset(pango_glyph_string_copy(const_cast<PangoGlyphString*>(glyphs)));
            split.filled.reset(pango_glyph_string_copy(const_cast<PangoGlyphString*>(glyphs)));
            for (int j = 0; j < glyphs->num_glyphs; ++j)
                split.filled->glyphs[j].glyph = PANGO_GLYPH_EMPTY;
            logOnce(font, key,
                    ("has glyphs of more than " + std::to_string(kMaxStrokedPoints) +
                     " outline points: they are filled, not stroked")
                        .c_str());
        }
        split.stroked->glyphs[i].glyph = PANGO_GLYPH_EMPTY;
        split.filled->glyphs[i].glyph = glyph;
    }
    return split;
}

bool GlyphLimits::rasterizable(PangoFont* font, const PangoGlyphString* glyphs,
                               const cairo_matrix_t& toDevice) {
    if (!font || !glyphs)
        return true;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyph glyph = glyphs->glyphs[i].glyph;
        if (!realGlyph(glyph))
            continue;
        PangoRectangle ink;
        pango_font_get_glyph_extents(font, glyph, &ink, nullptr);
        // Extents come in Pango units. A 10 by 10 box turned by 45 degrees spans 0.707 · 10 +
        // 0.707 · 10 = 14.1 pixels each way; the translation does not alter that.
        const double w = double(ink.width) / PANGO_SCALE, h = double(ink.height) / PANGO_SCALE;
        // The glyph's box through the linear part of the transform.
        const double across = std::abs(toDevice.xx) * w + std::abs(toDevice.xy) * h;
        const double down = std::abs(toDevice.yx) * w + std::abs(toDevice.yy) * h;
        // The test is negated so that a NaN from the transform counts as too large.
        if (!(across <= kMaxRasterSide && down <= kMaxRasterSide)) {
            logOnce(font, faceKey(font),
                    "has glyphs too large to draw: texts in it that use them draw nothing");
            return false;
        }
    }
    return true;
}

} // namespace gfx
