/*
 * Sets up a private fontconfig configuration with a Pango font map on top, and answers font
 * lookups from it. The constructor loads the listed fonts; lookups list the faces in that
 * configuration and turn the best match into a Face; registering a file adds to the same
 * configuration and then makes Pango drop what it has cached. None of the methods takes the lock
 * itself, so callers hold it around them.
 */
#include "FontLibrary.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace gfx {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes outside ASCII can be as plain char.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

Font::Weight weightFromFontconfig(int fcWeight) {
    const int ot = FcWeightToOpenType(fcWeight);
    // Rounds to the nearest hundred, then clamps: 340 gives 300, 350 gives 400, and 950 would give
    // 1000 but stays at 900.
    const int rounded = std::clamp((ot + 50) / 100 * 100, 100, 900);
    return Font::Weight(rounded);
}

// Copies what it needs out of the pattern, whose strings die with it, so the Face outlives the
// font set it came from. Only the family is required.
std::optional<FontLibrary::Face> faceFrom(FcPattern* pattern) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch)
        return std::nullopt;
    FontLibrary::Face face;
    face.family = reinterpret_cast<const char*>(family);
    FcChar8* ps = nullptr;
    if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch)
        face.postScriptName = reinterpret_cast<const char*>(ps);
    // The getter leaves the variable alone when the pattern has no such value, so the initial
    // value serves as the default; the same goes for the slant.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    face.weight = weightFromFontconfig(weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    // Oblique faces count as italic too.
    face.italic = slant != FC_SLANT_ROMAN;
    return face;
}

// The platform's own UI font names: a family prefix and a weight suffix, optionally "Italic".
std::optional<std::pair<Font::Weight, bool>> uiFontAlias(std::string_view name) {
    static constexpr std::array prefixes = {"sfuitext-", "sfuidisplay-", "sfprotext-", "sfprodisplay-",
                                            ".sfui-"};
    static constexpr std::array<std::pair<const char*, Font::Weight>, 9> weights = {{
        {"ultralight", Font::Weight::UltraLight},
        {"thin", Font::Weight::Thin},
        {"light", Font::Weight::Light},
        {"regular", Font::Weight::Regular},
        {"medium", Font::Weight::Medium},
        {"semibold", Font::Weight::Semibold},
        {"bold", Font::Weight::Bold},
        {"heavy", Font::Weight::Heavy},
        {"black", Font::Weight::Black},
    }};
    // For example, ".SFUI-SemiboldItalic" becomes ".sfui-semibolditalic"; without prefix and
    // "italic" it leaves "semibold", hence Semibold and italic.
    const std::string n = lower(name);
    for (std::string_view prefix : prefixes) {
        if (!n.starts_with(prefix))
            continue;
        std::string_view rest = std::string_view(n).substr(prefix.size());
        bool italic = false;
        if (rest.ends_with("italic")) {
            italic = true;
            rest.remove_suffix(6);
        }
        // A name with nothing but "Italic" after the prefix means the regular weight.
        if (rest.empty() && italic)
            return std::pair{Font::Weight::Regular, true};
        // The whole remainder must match, so "semibold" is not taken for "bold". An unknown
        // remainder makes the name no alias, and it is looked up like any other.
        for (const auto& [suffix, weight] : weights)
            if (rest == suffix)
                return std::pair{weight, italic};
    }
    return std::nullopt;
}

} // namespace

FontLibrary& FontLibrary::shared() {
    // Its destructor releases nothing, so threads still measuring text at exit stay safe.
    static FontLibrary library;
    return library;
}

// Tries the environment variable if it is set and not empty, then a bundle next to the library if
// it holds fonts.conf, and last the folder fixed at build time.
std::filesystem::path FontLibrary::resourcesDirectory() {
    if (const char* env = std::getenv("CORVANE_GFX_RESOURCES"); env && *env)
        return env;
    // Installed beside the library.
    Dl_info info;
    // The address of a function in this library lets dladdr tell which file the library was loaded
    // from.
    if (dladdr(reinterpret_cast<void*>(&FontLibrary::resourcesDirectory), &info) && info.dli_fname) {
        auto beside = std::filesystem::path(info.dli_fname).parent_path() / "PlatformGfx.bundle";
        if (std::filesystem::exists(beside / "fonts.conf"))
            return beside;
    }
    return GFX_RESOURCES_DIR;
}

FontLibrary::FontLibrary() {
    // Pango starts a thread that initialises fontconfig's default configuration; doing it here
    // first leaves that thread nothing to write while this library uses fontconfig.
    FcInit();
    const auto dir = resourcesDirectory();
    m_config = FcConfigCreate();
    // FcFalse keeps fontconfig from complaining if the file cannot be loaded.
    FcConfigParseAndLoad(m_config, reinterpret_cast<const FcChar8*>((dir / "fonts.conf").c_str()), FcFalse);
    std::ifstream list(dir / "fonts.list");
    for (std::string line; std::getline(list, line);) {
        // Skipping empty lines also keeps line[0] and line.back() below valid.
        if (line.empty() || line[0] == '#')
            continue;
        // A folder (a line ending in '/') goes through fontconfig's cache: scanning large font
        // collections file by file would cost most of a second at every start.
        const auto* path = reinterpret_cast<const FcChar8*>(line.c_str());
        if (line.back() == '/')
            FcConfigAppFontAddDir(m_config, path);
        else
            FcConfigAppFontAddFile(m_config, path);
    }
    // The FreeType type yields a map based on fontconfig, which the cast in the next call relies
    // on.
    m_fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fontMap), m_config);
    m_context = pango_font_map_create_context(m_fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting and rounding, glyph advances are not snapped to whole pixels, so measured
    // widths grow evenly with the size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    // The context keeps its own copy of the options.
    cairo_font_options_destroy(options);
    // At 72 dpi one point is one unit, so no conversion is needed between sizes and measurements.
    pango_cairo_context_set_resolution(m_context, 72);
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

// Goes from the most specific reading of the name to the least: a UI font alias, a PostScript
// name, a full name, and last a family, of which the upright face nearest to Regular is taken.
std::optional<FontLibrary::Face> FontLibrary::findFace(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    // UI font names are answered with Inter, with the alias's weight as the minimum.
    if (auto alias = uiFontAlias(name))
        return findFace("Inter", alias->first, alias->second);

    const std::string key(name);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    std::optional<Face> found;
    for (const char* property : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(key.c_str()));
        FcFontSet* set = FcFontList(m_config, pattern, objects);
        // The first match is enough. It is copied into `found` before the set is destroyed.
        if (set && set->nfont > 0)
            found = faceFrom(set->fonts[0]);
        if (set)
            FcFontSetDestroy(set);
        FcPatternDestroy(pattern);
        if (found)
            break;
    }
    FcObjectSetDestroy(objects);
    if (found)
        return found;
    return findFace(key, Font::Weight::Regular, false);
}

// Lists all faces of the family and keeps the one with the lowest score; empty if the family has
// none.
std::optional<FontLibrary::Face> FontLibrary::findFace(const std::string& family, Font::Weight minimumWeight,
                                                       bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(m_config, pattern, objects);
    std::optional<Face> best;
    auto score = [&](const Face& f) {
        // Same slant first, then the lightest weight at or above the minimum.
        const int weightGap = int(f.weight) - int(minimumWeight);
        // Upright at minimum 500: an upright 600 scores 100, an upright 400 scores 5100 and an
        // italic 500 scores 10000. Weights differ by at most 800, so a lighter face stays below
        // 10000 and slant always outweighs weight.
        return (f.italic == italic ? 0 : 10000) + (weightGap >= 0 ? weightGap : 5000 - weightGap);
    };
    for (int i = 0; set && i < set->nfont; ++i) {
        auto face = faceFrom(set->fonts[i]);
        // The strict comparison keeps the first of equally good faces.
        if (face && (!best || score(*face) < score(*best)))
            best = face;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

// Paths are compared as text, so `file` has to be in the form fontconfig lists it in, or it would
// count as its own rival. The pattern stays the caller's.
bool FontLibrary::otherFileProvides(FcPattern* pattern, const std::string& file) {
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(m_config, pattern, objects);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* other = nullptr;
        found = FcPatternGetString(set->fonts[i], FC_FILE, 0, &other) == FcResultMatch &&
                file != reinterpret_cast<const char*>(other);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    return found;
}

// Examines the file before adding it, since the configuration should not change for a font that is
// refused. A refusal is not recorded, so a later call examines the file again.
std::optional<std::string> FontLibrary::registerFile(const std::filesystem::path& file) {
    std::error_code error;
    // Links and relative spellings of one file lead to the same key, so registering it twice
    // returns the first name and adds nothing.
    const auto canonical = std::filesystem::canonical(file, error);
    if (error)
        return std::nullopt;
    const std::string path = canonical.string();
    if (auto known = m_registered.find(path); known != m_registered.end())
        return known->second;

    int count = 0;
    FcPattern* query = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!query)
        return std::nullopt;
    std::optional<std::string> name;
    bool shadows = false;
    FcChar8* ps = nullptr;
    FcChar8* family = nullptr;
    int weight = 0;
    int slant = 0;
    if (FcPatternGetString(query, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch) {
        name = reinterpret_cast<const char*>(ps);
        // Fonts resolve by PostScript name, or by family, weight and slant: a file repeating either of
        // another file's would change what the interface or other texts draw with.
        FcPattern* byName = FcPatternCreate();
        FcPatternAddString(byName, FC_POSTSCRIPT_NAME, ps);
        shadows = otherFileProvides(byName, path);
        FcPatternDestroy(byName);
        // The style is compared only if the name did not already clash and the file states family,
        // weight and slant.
        if (!shadows && FcPatternGetString(query, FC_FAMILY, 0, &family) == FcResultMatch &&
            FcPatternGetInteger(query, FC_WEIGHT, 0, &weight) == FcResultMatch &&
            FcPatternGetInteger(query, FC_SLANT, 0, &slant) == FcResultMatch) {
            FcPattern* byStyle = FcPatternCreate();
            FcPatternAddString(byStyle, FC_FAMILY, family);
            FcPatternAddInteger(byStyle, FC_WEIGHT, weight);
            FcPatternAddInteger(byStyle, FC_SLANT, slant);
            shadows = otherFileProvides(byStyle, path);
            FcPatternDestroy(byStyle);
        }
    }
    // `ps` and `family` point into the query, so it is destroyed only after the name is copied and
    // both comparisons are done.
    FcPatternDestroy(query);
    if (!name || shadows || !FcConfigAppFontAddFile(m_config, reinterpret_cast<const FcChar8*>(path.c_str())))
        return std::nullopt;
    // These follow the addition: the font map drops what it derived from the old configuration,
    // then the context is told that its results may have changed.
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(m_fontMap));
    pango_context_changed(m_context);
    m_registered.emplace(path, *name);
    return name;
}

PangoFontDescription* FontLibrary::description(const Font& font, double sizeScale) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.family().c_str());
    // Font::Weight counts in hundreds as PangoWeight does, so the number passes straight through.
    pango_font_description_set_weight(d, PangoWeight(int(font.weight())));
    pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango counts in 1/1024 of a unit: 12 points at scale 2 give 24576. An absolute size is not
    // multiplied by the context's resolution.
    pango_font_description_set_absolute_size(d, font.pointSize() * sizeScale * PANGO_SCALE);
    return d;
}

} // namespace gfx
