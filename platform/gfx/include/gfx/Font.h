#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

// A typeface at a size in points. Fonts come from the project's pinned font set (Inter, Noto Color
// Emoji, Noto Sans CJK, Arabic and Thai) plus files registered at run time; glyphs missing from a
// font fall back to Inter, then to colour emoji, then to those scripts' Noto faces. A registered file
// draws only the texts whose font is one of its faces: it never stands in for another font, nor for a
// glyph another font lacks. Metrics are unhinted, so they do not depend on the drawing scale.
// Any thread.
class Font {
public:
    // OpenType weight classes.
    enum class Weight {
        UltraLight = 100,
        Thin = 200,
        Light = 300,
        Regular = 400,
        Medium = 500,
        Semibold = 600,
        Bold = 700,
        Heavy = 800,
        Black = 900,
    };

    // The platform's UI font (Inter) at a size and weight.
    static Font systemFont(double size, Weight weight = Weight::Regular);
    static Font boldSystemFont(double size) { return systemFont(size, Weight::Bold); }

    // A font by PostScript name ("Inter-SemiBold"), full name or family name. The platform's own
    // UI font names ("SFUIText-Regular", "-Medium", "-Semibold", "-Bold", "-Heavy" and the like)
    // resolve to the matching Inter face. None when no such font is known.
    static std::optional<Font> named(std::string_view name, double size);
    // As named(), falling back to the system font of the same size.
    static Font namedOrSystem(std::string_view name, double size);

    // Makes the fonts in a font file available by name for the rest of the process, for the texts that
    // name them. Returns the PostScript name of its first face; the same again for a file registered
    // before. None when the file holds no usable font, or when its first face's PostScript name is one a
    // pinned font or another file already answers to (a text naming it would never reach it).
    static std::optional<std::string> registerFont(const std::filesystem::path& file);
    // As registerFont, for a font that came from outside the app (an sfnt, a collection, a WOFF or a WOFF2,
    // whatever its file is named): its names are read as it shipped, it is sanitized face by face and tried
    // in the sandboxed worker, and the file, at its own path, then holds the sanitized font under the names
    // it shipped with; a font refused there is removed and registers nothing (the log says why). Returns the
    // PostScript name its first face shipped with; none when it has no PostScript name of its own. When a
    // pinned font or an earlier download already answers to that name, returns it with nothing checked or
    // registered: the texts that name it draw in the font that answers. Takes seconds for a large font the
    // first time; call it without holding any text lock.
    static std::optional<std::string> registerDownloadedFont(const std::filesystem::path& file);

    const std::string& family() const { return m_family; }
    const std::string& postScriptName() const { return m_postScriptName; }
    double pointSize() const { return m_size; }
    Weight weight() const { return m_weight; }
    bool isItalic() const { return m_italic; }
    // Horizontal shear applied when drawing (x += skew × height above the baseline); layout and
    // metrics are those of the unsheared font.
    double skew() const { return m_skew; }

    Font withSize(double size) const;
    Font withSkew(double skew) const;
    // The bold face of the same family, if the family has one.
    std::optional<Font> boldFont() const;

    // Metrics in points: ascender above the baseline (positive), descender below it (negative,
    // as the platform reports it), line height = ascender − descender + leading.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const;
    // Underline and strikethrough positions (points below / above the baseline) and thickness.
    double underlinePosition() const;
    double strikethroughPosition() const;
    double lineThickness() const;

    bool operator==(const Font&) const = default;

private:
    friend class FontLibrary;
    Font(std::string family, std::string postScriptName, Weight weight, bool italic, double size);

    std::string m_family;
    std::string m_postScriptName;
    Weight m_weight{Weight::Regular};
    bool m_italic{false};
    double m_size{17};
    double m_skew{0};
    // 0 for a pinned font; otherwise the registered file the face belongs to (the text machinery's number).
    std::uint32_t m_file{0};
};

} // namespace gfx
