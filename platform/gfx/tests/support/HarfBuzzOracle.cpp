/*
 * Shapes one text with HarfBuzz alone and returns its size in points, loading the font anew on
 * each call.
 */
#include "HarfBuzzOracle.h"

#include <hb.h>

namespace oracle {

Measure shape(const std::string& fontFile, double pointSize, const std::string& text) {
    // 1024 units per point, the layout's own unit.
    const int scale = int(pointSize * 1024);
    hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // At 12 points the scale is 12288, so a half-em advance of 6144 becomes 6 points.
    hb_font_set_scale(font, scale, scale);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.c_str(), int(text.size()), 0, int(text.size()));
    // Shaping needs a direction and script, taken here from the text itself.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    Measure m;
    long total = 0;
    for (unsigned i = 0; i < count; ++i)
        total += positions[i].x_advance;
    m.width = total / 1024.0;
    m.glyphs = int(count);
    hb_font_extents_t extents;
    hb_font_get_h_extents(font, &extents);
    // Descenders are normally negative, so subtracting one adds its depth.
    m.lineHeight = (extents.ascender - extents.descender + extents.line_gap) / 1024.0;
    // The buffer owns `positions`, so it must outlive the sum.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return m;
}

} // namespace oracle
