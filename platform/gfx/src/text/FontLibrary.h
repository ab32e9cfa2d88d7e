#pragma once

#include <gfx/AttributedString.h>
#include <gfx/Font.h>

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// The process-wide text machinery: the pinned fontconfig configuration, the Pango font map built
// on it and the lock that serialises every Pango and fontconfig call (neither is safe to use from
// several threads at once).
//
// A font file registered at run time (a download) never joins that configuration: it gets one of its
// own, the pinned fonts and that file alone, with a Pango font map and context of its own, used only by
// the texts whose font names one of its faces. So whatever the file claims to be (an interface font's
// family, name or weight, another face or named instance of it in a collection or a variable font), the
// interface's text and every other text lay out and fall back exactly as before it came; and the texts
// that name it fall back to the pinned fonts, never to another download. In its own configuration each of
// the file's faces goes by a family of its own (its family behind the file's prefix), so that it, and not
// a pinned font of the same name and weight, draws the texts that chose it.
class FontLibrary {
public:
    static FontLibrary& shared();

    std::recursive_mutex& mutex() { return m_mutex; }

    // A Pango context measuring in points (72 dpi), hint metrics off, subpixel positions: the one of the
    // pinned fonts. Call with the lock held; owned by the library.
    PangoContext* context() { return m_context; }
    // The context that lays out `font`: the pinned fonts' one, or that of the file the font came from.
    PangoContext* contextFor(const Font& font);
    // The context of the first run whose font came from a registered file (a text draws in one such
    // file at most; a run naming another file's face falls back as its font were missing), else the
    // pinned fonts' one.
    PangoContext* contextFor(const AttributedString& text);

    struct Face {
        std::string family;
        std::string postScriptName;
        Font::Weight weight{Font::Weight::Regular};
        bool italic{false};
        // 0 for a pinned font; otherwise the number of the registered file it belongs to.
        std::uint32_t file{0};
    };

    // Call with the lock held. By name: the pinned fonts first (the interface's own names, then
    // PostScript, full and family names), then the registered files in the order they came.
    std::optional<Face> findFace(std::string_view name);
    // The face of `family` in the pinned fonts (file 0) or in one registered file.
    std::optional<Face> findFace(const std::string& family, Font::Weight minimumWeight, bool italic,
                                 std::uint32_t file = 0);
    // Registers a font file (see Font::registerFont). A check that would vet a file before it is drawn
    // belongs in front of this call, which takes the file as it is to be drawn. With `expectedName`, a file
    // whose first face goes by another PostScript name is not registered. Pango does not draw from a file
    // named as a WOFF or WOFF2 (.woff, .woff2), whatever it holds: such a file is drawn from a copy in
    // memory.
    std::optional<std::string> registerFile(const std::filesystem::path& file,
                                            const std::optional<std::string>& expectedName = std::nullopt);

    // The family a person knows a Pango font by: a registered file's face by its own family, not the
    // private one it goes by here.
    static std::string familyOf(PangoFont* font);

    // Pango description of a font (absolute size in points). Caller frees it.
    static PangoFontDescription* description(const Font& font, double sizeScale = 1);

    // Folder of the library's resources (fonts.conf, fonts.list).
    static std::filesystem::path resourcesDirectory();

private:
    // One registered file: its configuration, font map and context, and its faces.
    struct Registered {
        std::string path;
        std::string name;
        FcConfig* config{nullptr};
        PangoFontMap* fontMap{nullptr};
        PangoContext* context{nullptr};
        // Its faces and named instances as fontconfig scanned them, under their own names: where texts
        // find them by name.
        FcFontSet* faces{nullptr};
        // The in-memory copy the file is drawn from, when it is not drawn from the file itself: without its
        // SVG glyphs, when it has them, or under a name Pango draws from (-1: none).
        int drawnCopy{-1};
    };

    FontLibrary();
    // A configuration of the pinned fonts alone, with the rules of fonts.conf.
    FcConfig* pinnedConfiguration() const;
    // The faces of `file` (0: the pinned fonts) with `value` for `property`, in fontconfig's listing order,
    // which decides between faces that share a name (as when every font shared one configuration).
    FcFontSet* list(std::uint32_t file, const char* property, const std::string& value) const;
    // The first face of `file` by PostScript name, else by full name.
    std::optional<Face> firstNamed(std::uint32_t file, const std::string& name) const;
    std::optional<Face> findPinnedFace(std::string_view name);
    std::optional<Face> findRegisteredFace(std::string_view name);

    std::recursive_mutex m_mutex;
    std::vector<std::string> m_pinnedFiles; // the lines of fonts.list
    FcConfig* m_config{nullptr};
    PangoFontMap* m_fontMap{nullptr};
    PangoContext* m_context{nullptr};
    // Registered files by number (1 is the first); never released, as fonts of the process.
    std::vector<std::unique_ptr<Registered>> m_files;
    // Canonical paths of the files registered so far and the name each registration returned.
    std::map<std::string, std::string> m_registered;
};

} // namespace gfx
