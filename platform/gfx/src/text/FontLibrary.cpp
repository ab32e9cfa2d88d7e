#include "FontLibrary.h"

#include "SfntTables.h"

#include <core/FileManager.h>
#include <core/Logger.h>

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace gfx {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

Font::Weight weightFromFontconfig(int fcWeight) {
    const int ot = FcWeightToOpenType(fcWeight);
    const int rounded = std::clamp((ot + 50) / 100 * 100, 100, 900);
    return Font::Weight(rounded);
}

std::optional<FontLibrary::Face> faceFrom(FcPattern* pattern, std::uint32_t file) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch)
        return std::nullopt;
    FontLibrary::Face face;
    face.family = reinterpret_cast<const char*>(family);
    FcChar8* ps = nullptr;
    if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch)
        face.postScriptName = reinterpret_cast<const char*>(ps);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    face.weight = weightFromFontconfig(weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    face.italic = slant != FC_SLANT_ROMAN;
    face.file = file;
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
        if (rest.empty() && italic)
            return std::pair{Font::Weight::Regular, true};
        for (const auto& [suffix, weight] : weights)
            if (rest == suffix)
                return std::pair{weight, italic};
    }
    return std::nullopt;
}

constexpr std::string_view kPrivatePrefix = "corvane-downloaded-";

// The family a registered file's face goes by in the file's own configuration: its first family behind
// the file's number, so that it matches no other font's.
std::string privateFamily(std::uint32_t file, std::string_view family) {
    return std::string(kPrivatePrefix) + std::to_string(file) + ":" + std::string(family);
}

// Renames the faces of every file added after it (the pinned ones are in by then) to their private
// family: the file's number and their own first family (see privateFamily).
std::string renamingRule(std::uint32_t file) {
    return "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>"
           "<match target=\"scan\"><edit name=\"family\" mode=\"assign_replace\"><plus><string>" +
           privateFamily(file, "") +
           "</string><name>family</name></plus></edit>"
           "<edit name=\"familylang\" mode=\"delete_all\"/></match></fontconfig>";
}

// Same slant first, then the lightest weight at or above the minimum.
int faceScore(const FontLibrary::Face& face, Font::Weight minimumWeight, bool italic) {
    const int weightGap = int(face.weight) - int(minimumWeight);
    return (face.italic == italic ? 0 : 10000) + (weightGap >= 0 ? weightGap : 5000 - weightGap);
}

PangoContext* makeContext(PangoFontMap* fontMap) {
    PangoContext* context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

// An anonymous in-memory file holding `bytes`, by a path FreeType, HarfBuzz and fontconfig can open for
// the rest of the process; nothing when it cannot be made.
std::optional<std::pair<int, std::string>> inMemoryFile(const std::string& bytes) {
    const int fd = ::memfd_create("corvane-font", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    for (std::size_t done = 0; done < bytes.size();) {
        const auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        done += std::size_t(wrote);
    }
    return std::pair{fd, "/proc/self/fd/" + std::to_string(fd)};
}

// Whether Pango's font map leaves out the faces of a file of this name (it takes one named as a WOFF for
// a WOFF, which HarfBuzz cannot read).
bool pangoSkipsName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.ends_with(".woff") || name.ends_with(".woff2");
}

} // namespace

FontLibrary& FontLibrary::shared() {
    // Never destroyed: threads still measuring text at exit stay safe, and so do the registered files'
    // configurations, fonts of the process.
    static auto* library = new FontLibrary;
    return *library;
}

std::filesystem::path FontLibrary::resourcesDirectory() {
    if (const char* env = std::getenv("CORVANE_GFX_RESOURCES"); env && *env)
        return env;
    // Installed beside the library.
    Dl_info info;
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
    std::ifstream list(resourcesDirectory() / "fonts.list");
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#')
            m_pinnedFiles.push_back(line);
    m_config = pinnedConfiguration();
    m_fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fontMap), m_config);
    m_context = makeContext(m_fontMap);
}

FcConfig* FontLibrary::pinnedConfiguration() const {
    FcConfig* config = FcConfigCreate();
    FcConfigParseAndLoad(
        config, reinterpret_cast<const FcChar8*>((resourcesDirectory() / "fonts.conf").c_str()), FcFalse);
    for (const std::string& line : m_pinnedFiles) {
        // A folder (a line ending in '/') goes through fontconfig's cache: scanning large font
        // collections file by file would cost most of a second at every start.
        const auto* path = reinterpret_cast<const FcChar8*>(line.c_str());
        if (line.back() == '/')
            FcConfigAppFontAddDir(config, path);
        else
            FcConfigAppFontAddFile(config, path);
    }
    return config;
}

PangoContext* FontLibrary::contextFor(const Font& font) {
    if (font.m_file == 0 || font.m_file > m_files.size())
        return m_context;
    return m_files[font.m_file - 1]->context;
}

PangoContext* FontLibrary::contextFor(const AttributedString& text) {
    for (const auto& run : text.runs())
        if (run.attributes.font && run.attributes.font->m_file != 0)
            return contextFor(*run.attributes.font);
    return m_context;
}

std::optional<FontLibrary::Face> FontLibrary::findFace(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    if (auto own = findPinnedFace(name))
        return own;
    return findRegisteredFace(name);
}

FcFontSet* FontLibrary::list(std::uint32_t file, const char* property, const std::string& value) const {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(value.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, FC_INDEX, nullptr);
    FcFontSet* set = nullptr;
    if (file == 0) {
        set = FcFontList(m_config, pattern, objects);
    } else if (file <= m_files.size()) {
        FcFontSet* faces[] = {m_files[file - 1]->faces};
        set = FcFontSetList(m_files[file - 1]->config, faces, 1, pattern, objects);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return set;
}

std::optional<FontLibrary::Face> FontLibrary::firstNamed(std::uint32_t file, const std::string& name) const {
    std::optional<Face> found;
    for (const char* property : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        FcFontSet* set = list(file, property, name);
        // A variable font's named instances answer to its first face's name too: the face itself, at its
        // default design, comes first (the lowest index), whatever order fontconfig lists them in.
        FcPattern* first = nullptr;
        int firstIndex = 0;
        for (int i = 0; set && i < set->nfont; ++i) {
            int index = 0;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            if (!first || index < firstIndex) {
                first = set->fonts[i];
                firstIndex = index;
            }
        }
        if (first)
            found = faceFrom(first, file);
        if (set)
            FcFontSetDestroy(set);
        if (found)
            break;
    }
    return found;
}

std::optional<FontLibrary::Face> FontLibrary::findPinnedFace(std::string_view name) {
    if (auto alias = uiFontAlias(name))
        return findFace("Inter", alias->first, alias->second);
    const std::string key(name);
    if (auto found = firstNamed(0, key))
        return found;
    return findFace(key, Font::Weight::Regular, false);
}

std::optional<FontLibrary::Face> FontLibrary::findRegisteredFace(std::string_view name) {
    const std::string key(name);
    for (std::uint32_t file = 1; file <= m_files.size(); ++file)
        if (auto found = firstNamed(file, key))
            return found;
    for (std::uint32_t file = 1; file <= m_files.size(); ++file)
        if (auto found = findFace(key, Font::Weight::Regular, false, file))
            return found;
    return std::nullopt;
}

std::optional<FontLibrary::Face> FontLibrary::findFace(const std::string& family, Font::Weight minimumWeight,
                                                       bool italic, std::uint32_t file) {
    FcFontSet* set = list(file, FC_FAMILY, family);
    std::optional<Face> best;
    for (int i = 0; set && i < set->nfont; ++i) {
        auto face = faceFrom(set->fonts[i], file);
        if (face &&
            (!best || faceScore(*face, minimumWeight, italic) < faceScore(*best, minimumWeight, italic)))
            best = face;
    }
    if (set)
        FcFontSetDestroy(set);
    return best;
}

std::optional<std::string> FontLibrary::registerFile(const std::filesystem::path& file,
                                                     const std::optional<std::string>& expectedName) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(file, error);
    if (error)
        return std::nullopt;
    const std::string path = canonical.string();
    if (auto known = m_registered.find(path); known != m_registered.end())
        return known->second;

    // Every face and named instance of the file, as fontconfig sees it, under its own names.
    const auto number = std::uint32_t(m_files.size() + 1);
    auto registered = std::make_unique<Registered>();
    registered->path = path;
    registered->faces = FcFontSetCreate();
    int count = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), ~0u, nullptr, &count,
                       registered->faces);
    bool colour = false;
    std::optional<Face> first;
    for (int i = 0; i < registered->faces->nfont; ++i) {
        FcPattern* pattern = registered->faces->fonts[i];
        FcBool variable = FcFalse;
        FcBool hasColour = FcFalse;
        int index = -1;
        FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable);
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        if (FcPatternGetBool(pattern, FC_COLOR, 0, &hasColour) == FcResultMatch && hasColour)
            colour = true;
        // The first face at its default design (a variable font's whole design space has no name).
        if (index == 0 && !variable && !first)
            first = faceFrom(pattern, number);
    }
    const std::string name = first ? first->postScriptName : "";
    if (expectedName && name != *expectedName) {
        FcFontSetDestroy(registered->faces);
        return std::nullopt;
    }
    // Texts find a registered font by the name registration returns: one that a pinned font or another
    // file already answers to would never reach it. Pango reads a comma in a family as the next family of
    // a list: a face of such a family could not be asked for.
    if (name.empty() || findPinnedFace(name) || findRegisteredFace(name) ||
        privateFamily(number, first->family).find(',') != std::string::npos) {
        FcFontSetDestroy(registered->faces);
        return std::nullopt;
    }
    registered->name = name;

    // FreeType hands colour SVG glyphs to a renderer this library does not have, and Cairo then draws
    // nothing: such a file is drawn from a copy that offers its outlines only. Pango leaves out a face whose
    // file is named as a WOFF, and the texts that name it would draw in the pinned fonts: such a file is
    // drawn from a copy of it.
    std::string drawn = path;
    const bool webName = pangoSkipsName(canonical);
    if (colour || webName) {
        auto bytes = core::FileManager::readFile(path);
        auto outlines = bytes && colour ? sfnt::withoutTable(*bytes, "SVG ") : std::nullopt;
        auto copy = outlines           ? inMemoryFile(*outlines)
                    : bytes && webName ? inMemoryFile(*bytes)
                                       : std::nullopt;
        if (!bytes || ((outlines || webName) && !copy)) {
            FcFontSetDestroy(registered->faces);
            return std::nullopt;
        }
        if (copy) {
            registered->drawnCopy = copy->first;
            drawn = copy->second;
        }
    }

    FcConfig* config = pinnedConfiguration();
    const std::string rule = renamingRule(number);
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse) ||
        !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(drawn.c_str()))) {
        FcConfigDestroy(config);
        FcFontSetDestroy(registered->faces);
        if (registered->drawnCopy >= 0)
            ::close(registered->drawnCopy);
        return std::nullopt;
    }
    registered->config = config;
    registered->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(registered->fontMap), config);
    registered->context = makeContext(registered->fontMap);
    m_registered.emplace(path, name);
    m_files.push_back(std::move(registered));
    return name;
}

std::string FontLibrary::familyOf(PangoFont* font) {
    PangoFontDescription* description = pango_font_describe(font);
    const char* named = pango_font_description_get_family(description);
    std::string family = named ? named : "";
    pango_font_description_free(description);
    if (family.starts_with(kPrivatePrefix))
        if (const auto colon = family.find(':'); colon != std::string::npos)
            family.erase(0, colon + 1);
    return family;
}

PangoFontDescription* FontLibrary::description(const Font& font, double sizeScale) {
    PangoFontDescription* d = pango_font_description_new();
    if (font.m_file != 0)
        pango_font_description_set_family(d, privateFamily(font.m_file, font.family()).c_str());
    else
        pango_font_description_set_family(d, font.family().c_str());
    pango_font_description_set_weight(d, PangoWeight(int(font.weight())));
    pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, font.pointSize() * sizeScale * PANGO_SCALE);
    return d;
}

} // namespace gfx
