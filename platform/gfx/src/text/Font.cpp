/*
 * Builds fonts from faces the shared FontLibrary finds and measures them through Pango. A lookup
 * takes the library's lock, asks for a face and copies the answer into a new Font; the file number
 * it carries later selects the configuration and context it is measured in. Measurements load the
 * font again on each call, under the same lock, and nothing is cached here.
 */
#include <gfx/Font.h>

#include "DownloadedFontCheck.h"
#include "FontLibrary.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace gfx {

namespace {

struct Metrics {
    double ascent{0};
    double descent{0};
    double height{0};
    double underlinePosition{0};
    double strikethroughPosition{0};
    double thickness{0};
};

// Stays all zeros when Pango loads no font, so every measurement built on it is then 0.
Metrics metricsOf(const Font& font) {
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    PangoFontDescription* d = FontLibrary::description(font);
    PangoFont* pf = pango_context_load_font(library.contextFor(font), d);
    pango_font_description_free(d);
    Metrics m;
    if (!pf)
        return m;
    PangoFontMetrics* fm = pango_font_get_metrics(pf, nullptr);
    m.ascent = double(pango_font_metrics_get_ascent(fm)) / PANGO_SCALE;
    m.descent = double(pango_font_metrics_get_descent(fm)) / PANGO_SCALE;
    m.height = double(pango_font_metrics_get_height(fm)) / PANGO_SCALE;
    // Pango counts upwards from the baseline; the sign is flipped so that a line below it is
    // positive: -1536 units become 1.5 points. The strikethrough keeps Pango's sign.
    m.underlinePosition = -double(pango_font_metrics_get_underline_position(fm)) / PANGO_SCALE;
    m.strikethroughPosition = double(pango_font_metrics_get_strikethrough_position(fm)) / PANGO_SCALE;
    m.thickness = double(pango_font_metrics_get_underline_thickness(fm)) / PANGO_SCALE;
    pango_font_metrics_unref(fm);
    g_object_unref(pf);
    return m;
}

} // namespace

// A negative size becomes 0.
Font::Font(std::string family, std::string postScriptName, Weight weight, bool italic, double size)
    : m_family(std::move(family)), m_postScriptName(std::move(postScriptName)), m_weight(weight),
      m_italic(italic), m_size(std::max(0.0, size)) {}

Font Font::systemFont(double size, Weight weight) {
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    // The weight is a minimum: asked for 600 with upright faces at 400 and 700, the library scores
    // them 5200 and 100 and returns the 700. The font then carries the face's weight, not the one
    // asked for.
    auto face = library.findFace("Inter", weight, false);
    if (!face)
        return Font("Inter", "Inter-Regular", weight, false, size);
    return Font(face->family, face->postScriptName, face->weight, face->italic, size);
}

std::optional<Font> Font::named(std::string_view name, double size) {
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    auto face = library.findFace(name);
    if (!face)
        return std::nullopt;
    Font font(face->family, face->postScriptName, face->weight, face->italic, size);
    // Without the file number a registered face would be looked for among the pinned fonts, under
    // a family they don't know it by.
    font.m_file = face->file;
    return font;
}

Font Font::namedOrSystem(std::string_view name, double size) {
    if (auto font = named(name, size))
        return *font;
    return systemFont(size);
}

std::optional<std::string> Font::registerFont(const std::filesystem::path& file) {
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    return library.registerFile(file);
}

std::optional<std::string> Font::registerDownloadedFont(const std::filesystem::path& file) {
    // Runs before the lock is taken: a first check can last seconds, and would hold up all text
    // measuring meanwhile.
    const DownloadedFontCheck::Verdict verdict = DownloadedFontCheck::admit(file);
    if (!verdict.admitted())
        return std::nullopt;
    if (verdict.answered)
        return verdict.name;
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    // Passing the checked name refuses a file whose first face goes by another one by now.
    if (auto name = library.registerFile(file, verdict.name))
        return name;
    // A font that came to answer to the name since it was checked (another thread's download) goes on with
    // it, as any registration of a name that answers does.
    if (library.findFace(verdict.name))
        return verdict.name;
    return std::nullopt;
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.m_size = std::max(0.0, size);
    return f;
}

Font Font::withSkew(double skew) const {
    Font f = *this;
    f.m_skew = skew;
    return f;
}

std::optional<Font> Font::boldFont() const {
    auto& library = FontLibrary::shared();
    std::lock_guard lock(library.mutex());
    // A registered file's bold face comes from that file alone.
    auto face = library.findFace(m_family, std::max(Weight::Bold, m_weight), m_italic, m_file);
    // The lookup returns the nearest face even when none fits, so a family with only a 400 face
    // would pass it off as bold.
    if (!face || int(face->weight) < int(Weight::Bold) || face->italic != m_italic)
        return std::nullopt;
    Font f(face->family, face->postScriptName, face->weight, face->italic, m_size);
    f.m_skew = m_skew;
    f.m_file = face->file;
    return f;
}

double Font::ascender() const {
    return metricsOf(*this).ascent;
}
double Font::descender() const {
    return -metricsOf(*this).descent;
}

// With ascent 10 and descent 3, a height of 15 leaves 2, and a height of 12 gives 0, not -1.
double Font::leading() const {
    const Metrics m = metricsOf(*this);
    return std::max(0.0, m.height - m.ascent - m.descent);
}

// Equals ascent, descent and leading together, even when Pango's height is smaller than the first
// two.
double Font::lineHeight() const {
    const Metrics m = metricsOf(*this);
    return std::max(m.height, m.ascent + m.descent);
}

double Font::underlinePosition() const {
    return metricsOf(*this).underlinePosition;
}
double Font::strikethroughPosition() const {
    return metricsOf(*this).strikethroughPosition;
}
double Font::lineThickness() const {
    return metricsOf(*this).thickness;
}

} // namespace gfx
