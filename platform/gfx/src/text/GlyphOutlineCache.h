#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gfx {

// Stroked glyph outlines kept as 8-bit coverage masks, so that outlined text (and synthetic bold) is
// stroked once per glyph shape rather than scan-converted again at every draw: a stroke with round joins
// costs Cairo many times the glyph's fill. A glyph's mask is made for its place within a quarter pixel
// (as Cairo places the glyphs it fills), for one transform, width and stroke style; a run's masks are
// joined into one coverage mask that its source paints once, so a translucent colour is applied once
// where neighbouring outlines overlap. One cache per process; callers hold the font library's lock.
class GlyphOutlineCache {
public:
    static GlyphOutlineCache& shared();

    // Strokes `glyphs` of `font`, laid from the user-space origin of `cr` as Pango lays a glyph string,
    // with the line width, join, cap, miter limit, tolerance, antialiasing, operator and source of `cr`.
    // False, having drawn nothing, where a mask cannot stand in (a dash, a target that records instead of
    // drawing, a transform that cannot be inverted, a glyph over 2048 pixels): the caller strokes the path.
    bool stroke(cairo_t* cr, PangoFont* font, const PangoGlyphString* glyphs);

    // Bytes of the masks kept (at most kBudget), and dropping them all (for tests).
    std::size_t bytes() const;
    void clear();

    static constexpr std::size_t kBudget = 24u << 20;

private:
    struct Key {
        std::string face;
        std::array<double, 4> linear;
        double lineWidth;
        double miterLimit;
        double tolerance;
        int join;
        int cap;
        int antialias;
        PangoGlyph glyph;
        int phaseX;
        int phaseY;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // Coverage of one glyph's outline; pixel (0, 0) lies at (x0, y0) from the whole pixel of the glyph's
    // origin. Empty for a glyph without an outline (a space).
    struct Mask {
        std::vector<std::uint8_t> coverage;
        int x0{0};
        int y0{0};
        int width{0};
        int height{0};
    };
    using Entries = std::list<std::pair<Key, std::shared_ptr<const Mask>>>;

    std::shared_ptr<const Mask> find(const Key& key);
    void keep(const Key& key, std::shared_ptr<const Mask> mask);

    mutable std::mutex m_mutex;
    Entries m_entries; // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> m_index;
    std::size_t m_bytes{0};
    std::vector<std::uint8_t> m_runScratch; // the joined mask of a run, kept mapped between draws
};

} // namespace gfx
