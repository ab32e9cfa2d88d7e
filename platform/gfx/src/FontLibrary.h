#pragma once

#include <gfx/Font.h>

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

// The process-wide text machinery: the pinned fontconfig configuration, the Pango font map built
// on it and the lock that serialises every Pango and fontconfig call (neither is safe to use from
// several threads at once).
class FontLibrary {
public:
    static FontLibrary& shared();

    std::recursive_mutex& mutex() { return m_mutex; }

    // A Pango context measuring in points (72 dpi), hint metrics off, subpixel positions.
    // Call with the lock held; owned by the library.
    PangoContext* context() { return m_context; }

    struct Face {
        std::string family;
        std::string postScriptName;
        Font::Weight weight{Font::Weight::Regular};
        bool italic{false};
    };

    // Call with the lock held.
    std::optional<Face> findFace(std::string_view name);
    std::optional<Face> findFace(const std::string& family, Font::Weight minimumWeight, bool italic);
    // Adds a font file unless it would shadow a font already known (see Font::registerFont).
    std::optional<std::string> registerFile(const std::filesystem::path& file);

    // Pango description of a font (absolute size in points). Caller frees it.
    static PangoFontDescription* description(const Font& font, double sizeScale = 1);

    // Folder of the library's resources (fonts.conf, fonts.list).
    static std::filesystem::path resourcesDirectory();

private:
    FontLibrary();
    // Files, other than `file`, that already provide a face matching `pattern`'s properties.
    bool otherFileProvides(FcPattern* pattern, const std::string& file);

    std::recursive_mutex m_mutex;
    FcConfig* m_config{nullptr};
    PangoFontMap* m_fontMap{nullptr};
    PangoContext* m_context{nullptr};
    // Files registered so far (canonical path) and the name each registration returned.
    std::map<std::string, std::string> m_registered;
};

} // namespace gfx
