/*
 * Strokes a run of glyphs from cached coverage masks instead of from paths. A run first has its
 * context checked, then each glyph's device position is split into a whole pixel and a quarter,
 * and the quarter joins the cache key. Missing masks are rendered and kept, the run's masks are
 * merged into a shared scratch buffer, and that buffer is painted once through the caller's
 * source. One mutex covers the list, its index, the byte count and the scratch buffer. Painting is
 * the last step, so the earlier refusals leave the target untouched.
 */
#include "GlyphOutlineCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace gfx {

namespace {

// A mask at this limit takes 2048 · 2048 bytes, 4 MiB of the cache's 24 MiB budget.
constexpr int kLargestGlyphSide = 2048;
// A run's joined mask beyond this many pixels is left to the path stroke (a very long turned line).
constexpr std::size_t kLargestRunMask = std::size_t(64) << 20;

// Where Cairo puts a glyph it fills: the whole pixel and the quarter within it (rounded to the nearest
// quarter), so that an outline sits on its fill.
struct Placed {
    int whole;
    int quarter;
};
Placed place(double v) {
    // Adding an eighth before the floor rounds to the nearest quarter: 10.3 gives 41 quarters,
    // pixel 10 and quarter 1, while 10.9 gives 44, pixel 11 and quarter 0. Floor rather than
    // truncation keeps the quarter within 0 to 3 for negatives: -0.3 gives pixel -1 and quarter 3.
    const double quarters = std::floor(4 * (v + 0.125));
    const double whole = std::floor(quarters / 4);
    return {int(whole), int(quarters - 4 * whole)};
}

bool finite(const cairo_matrix_t& m) {
    // A NaN in a key would not equal itself, so its mask could be stored but not found again.
    return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
           std::isfinite(m.x0) && std::isfinite(m.y0);
}

// The face, its size and the font's own matrix (a synthetic slant): what shapes a glyph's outline.
std::string faceOf(PangoFont* font) {
    PangoFontDescription* description = pango_font_describe_with_absolute_size(font);
    char* text = pango_font_description_to_string(description);
    std::string face(text);
    g_free(text);
    pango_font_description_free(description);
    if (cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))) {
        cairo_matrix_t m;
        cairo_scaled_font_get_font_matrix(scaled, &m);
        char numbers[160];
        // Hexadecimal floats are exact, so matrices that differ in the last bit get different
        // keys.
        std::snprintf(numbers, sizeof numbers, "|%a %a %a %a", m.xx, m.yx, m.xy, m.yy);
        face += numbers;
    }
    return face;
}

// How far a stroke reaches past the outline, in user units.
double strokeReach(cairo_t* cr) {
    // The square root of two covers the corners of square caps; a miter may reach further, up to
    // its limit. A width of 2 with a miter limit of 10 gives 1 · 10 = 10 units.
    const double half = cairo_get_line_width(cr) / 2;
    const double corner = cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER
                              ? std::max(cairo_get_miter_limit(cr), std::sqrt(2.0))
                              : std::sqrt(2.0);
    return half * corner;
}

// Coverage `s` over coverage `d`: the union of two shapes whose edges cross a pixel independently. In
// 16-bit steps (d·s + 128 and its rounding stay below 65,536), so a row of them vectorises.
inline std::uint8_t over(std::uint8_t d, std::uint8_t s) {
    // Computes d + s - d·s / 255, rounded. Two half-covered pixels of 128 give 128 + 128 - 64 =
    // 192, and a pixel already at 255 stays there.
    const auto t = std::uint16_t(std::uint16_t(d * s) + 128);
    return std::uint8_t(d + s - std::uint16_t(std::uint16_t(t + (t >> 8)) >> 8));
}

// The two rows must not overlap, as __restrict promises the compiler; here one lies in the scratch
// buffer and the other in a cached mask.
void overRow(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int count) {
    for (int i = 0; i < count; ++i)
        d[i] = over(d[i], s[i]);
}

} // namespace

GlyphOutlineCache& GlyphOutlineCache::shared() {
    static auto* cache = new GlyphOutlineCache; // outlives drawing during exit
    return *cache;
}

std::size_t GlyphOutlineCache::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>()(key.face);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (const double v : key.linear)
        mix(std::hash<double>()(v));
    mix(std::hash<double>()(key.lineWidth));
    mix(std::hash<double>()(key.miterLimit));
    mix(std::hash<double>()(key.tolerance));
    // The shifts give each of these small values its own four bits, the phases being 0 to 3. A
    // field added to the key should be mixed in here too, or keys that differ in it alone will
    // collide.
    mix(std::size_t(key.join) | std::size_t(key.cap) << 4 | std::size_t(key.antialias) << 8 |
        std::size_t(key.phaseX) << 12 | std::size_t(key.phaseY) << 16);
    mix(key.glyph);
    return h;
}

std::shared_ptr<const GlyphOutlineCache::Mask> GlyphOutlineCache::find(const Key& key) {
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    // Splicing moves the node to the front without invalidating iterators, so the index needs no
    // update. The caller holds the mutex.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->second;
}

// Expects a key that find has just missed: a duplicate would add a second list entry that the
// index does not point to.
void GlyphOutlineCache::keep(const Key& key, std::shared_ptr<const Mask> mask) {
    m_bytes += mask->coverage.size();
    m_entries.emplace_front(key, std::move(mask));
    m_index.emplace(key, m_entries.begin());
    // Evicts from the least recently used end, but spares the entry just added even if it alone
    // exceeds the budget.
    while (m_bytes > kBudget && m_entries.size() > 1) {
        m_bytes -= m_entries.back().second->coverage.size();
        // The index entry goes first, since its key is read from the list node that is about to be
        // destroyed.
        m_index.erase(m_entries.back().first);
        m_entries.pop_back();
    }
}

std::size_t GlyphOutlineCache::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void GlyphOutlineCache::clear() {
    std::lock_guard lock(m_mutex);
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
    m_runScratch = {};
}

bool GlyphOutlineCache::stroke(cairo_t* cr, PangoFont* font, const PangoGlyphString* glyphs) {
    // The key has no field for dashes, so a dashed stroke would be mistaken for a plain one.
    if (!font || !glyphs || cairo_get_dash_count(cr) > 0)
        return false;
    // A recording target would keep the joined mask, whose memory is used again.
    if (cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // The inverse itself is not used; computing it shows whether the transform is singular.
    cairo_matrix_t inverse = ctm;
    if (!finite(ctm) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return false;

    // The transform's translation is left out because it only moves the glyph; its fractional part
    // comes in through the phases. Those and the glyph, the last three fields, are filled in for
    // each glyph below.
    Key base{faceOf(font),
             {ctm.xx, ctm.yx, ctm.xy, ctm.yy},
             cairo_get_line_width(cr),
             cairo_get_miter_limit(cr),
             cairo_get_tolerance(cr),
             int(cairo_get_line_join(cr)),
             int(cairo_get_line_cap(cr)),
             int(cairo_get_antialias(cr)),
             0,
             0,
             0};
    const double reach = strokeReach(cr);

    // One glyph's outline, stroked alone with its origin at the quarter pixel (qx, qy) of pixel (0, 0).
    const auto render = [&](const PangoGlyphInfo& info, int qx, int qy) -> std::shared_ptr<Mask> {
        // An empty mask means there is nothing to draw and is cached like others, whereas a null
        // result makes the whole run fall back to the path.
        auto mask = std::make_shared<Mask>();
        PangoRectangle ink;
        pango_font_get_glyph_extents(font, info.glyph, &ink, nullptr);
        if (ink.width <= 0 || ink.height <= 0)
            return mask;
        const double ux0 = double(ink.x) / PANGO_SCALE - reach, uy0 = double(ink.y) / PANGO_SCALE - reach;
        const double ux1 = double(ink.x + ink.width) / PANGO_SCALE + reach,
                     uy1 = double(ink.y + ink.height) / PANGO_SCALE + reach;
        const double px = qx / 4.0, py = qy / 4.0;
        // All four corners go through the transform, since under a rotation or slant any of them
        // can be the extreme one.
        double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (const double uy : {uy0, uy1})
            for (const double ux : {ux0, ux1}) {
                const double dx = px + ctm.xx * ux + ctm.xy * uy, dy = py + ctm.yx * ux + ctm.yy * uy;
                minX = std::min(minX, dx), maxX = std::max(maxX, dx);
                minY = std::min(minY, dy), maxY = std::max(maxY, dy);
            }
        // Antialiased edges reach into the next pixel.
        const double x0 = std::floor(minX) - 1, y0 = std::floor(minY) - 1;
        const double x1 = std::ceil(maxX) + 1, y1 = std::ceil(maxY) + 1;
        // Compared as doubles, before the conversions to int below.
        if (x1 - x0 > kLargestGlyphSide || y1 - y0 > kLargestGlyphSide)
            return nullptr;
        const int height = int(y1 - y0);
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, int(x1 - x0));
        mask->coverage.assign(std::size_t(stride) * std::size_t(height), 0);
        mask->x0 = int(x0);
        mask->y0 = int(y0);
        // The stride is stored as the width, so padding bytes count as blank pixels and rows lie
        // back to back: 13 pixels across become 16.
        mask->width = stride;
        mask->height = height;

        cairo_surface_t* surface = cairo_image_surface_create_for_data(mask->coverage.data(), CAIRO_FORMAT_A8,
                                                                       stride, height, stride);
        cairo_t* m = cairo_create(surface);
        // Moves the box's corner to the mask's pixel (0, 0). With quarter 1 and a left edge at
        // -1.2, x0 is -3 and the origin lands at 0.25 + 3 = 3.25.
        const cairo_matrix_t toMask{ctm.xx, ctm.yx, ctm.xy, ctm.yy, px - x0, py - y0};
        cairo_set_matrix(m, &toMask);
        cairo_set_line_width(m, base.lineWidth);
        cairo_set_line_join(m, cairo_get_line_join(cr));
        cairo_set_line_cap(m, cairo_get_line_cap(cr));
        cairo_set_miter_limit(m, base.miterLimit);
        cairo_set_tolerance(m, base.tolerance);
        cairo_set_antialias(m, cairo_get_antialias(cr));
        PangoGlyphString* one = pango_glyph_string_new();
        pango_glyph_string_set_size(one, 1);
        one->glyphs[0] = info;
        // The offsets are already part of the position computed for the run, and would otherwise
        // be applied twice.
        one->glyphs[0].geometry.x_offset = 0;
        one->glyphs[0].geometry.y_offset = 0;
        one->log_clusters[0] = 0;
        cairo_move_to(m, 0, 0);
        pango_cairo_glyph_string_path(m, font, one);
        cairo_stroke(m);
        pango_glyph_string_free(one);
        const bool drawn = cairo_status(m) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(m);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        return drawn ? mask : nullptr;
    };

    struct Placement {
        // Sharing ownership keeps a mask alive for this run even if a later glyph's insertion
        // evicts it from the cache.
        std::shared_ptr<const Mask> mask;
        int x;
        int y;
    };
    std::lock_guard lock(m_mutex);
    std::vector<Placement> placements;
    placements.reserve(std::size_t(std::max(0, glyphs->num_glyphs)));
    int bx0 = std::numeric_limits<int>::max(), by0 = bx0, bx1 = std::numeric_limits<int>::min(), by1 = bx1;
    int position = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        if (info.glyph != PANGO_GLYPH_EMPTY) {
            double x = double(position + info.geometry.x_offset) / PANGO_SCALE;
            double y = double(info.geometry.y_offset) / PANGO_SCALE;
            cairo_user_to_device(cr, &x, &y);
            // The bound keeps the conversion to int in range, along with the sums and differences
            // of positions that follow.
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
                return false;
            const Placed px = place(x), py = place(y);
            Key key = base;
            key.glyph = info.glyph;
            key.phaseX = px.quarter;
            key.phaseY = py.quarter;
            auto mask = find(key);
            if (!mask) {
                auto made = render(info, px.quarter, py.quarter);
                if (!made)
                    return false;
                mask = made;
                keep(key, std::move(made));
            }
            if (!mask->coverage.empty()) {
                const Placement at{mask, px.whole + mask->x0, py.whole + mask->y0};
                bx0 = std::min(bx0, at.x), by0 = std::min(by0, at.y);
                bx1 = std::max(bx1, at.x + mask->width), by1 = std::max(by1, at.y + mask->height);
                placements.push_back(at);
            }
        }
        // Blank glyphs advance the position too, so what follows them stays in place.
        position += info.geometry.width;
    }
    cairo_new_path(cr);
    if (placements.empty())
        return true;

    const int width = bx1 - bx0, height = by1 - by0;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const std::size_t size = std::size_t(stride) * std::size_t(height);
    // Cairo reports a width it cannot handle as a negative stride, which is tested first because
    // the size computed from it means nothing.
    if (stride <= 0 || size > kLargestRunMask)
        return false;
    if (m_runScratch.size() < size)
        m_runScratch.resize(size);
    std::uint8_t* joined = m_runScratch.data();
    // The buffer does not shrink between runs, so the part used now still holds an earlier run's
    // coverage.
    std::memset(joined, 0, size);
    for (const Placement& at : placements) {
        const Mask& mask = *at.mask;
        const int maskWidth = mask.width;
        for (int row = 0; row < mask.height; ++row)
            overRow(joined + std::size_t(at.y - by0 + row) * stride + (at.x - bx0),
                    mask.coverage.data() + std::size_t(row) * maskWidth, maskWidth);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(joined, CAIRO_FORMAT_A8, width, height, stride);
    cairo_save(cr);
    // The masks are already in device pixels. The source keeps the transform it was set under, so
    // a gradient does not shift.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, surface, bx0, by0);
    cairo_restore(cr);
    // Finishing detaches the surface from the scratch buffer, which the next run will overwrite.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return true;
}

} // namespace gfx
