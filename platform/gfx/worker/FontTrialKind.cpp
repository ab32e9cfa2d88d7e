// The worker's side of the font trial: does with a downloaded font, taken from memory, what the app will do
// with it once it is registered (fontconfig describes each face; HarfBuzz lays out and cairo draws every
// character the face maps, filled and stroked, at each size the request names), so that a font whose cost
// no check can price spends it here, behind the request's limits, and not in the app. No library opens a
// file: FreeType reads the request's input, fontconfig describes the face FreeType opened, and cairo and
// HarfBuzz draw from that face. What the sanitizer dropped is found here too, from the font as it came
// (FontTrialParameters.h): its kerning is carried over (KernCarryOver.h) and tried with the rest, and a face
// that draws nothing once its bitmap tables are gone is refused.
#include "FontNamesParameters.h"
#include "FontNamesReader.h"
#include "FontTrialParameters.h"
#include "KernCarryOver.h"
#include "Kinds.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fcfreetype.h>
#include <hb-ft.h>
#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gfx {

namespace {

using sandbox::worker::Reply;
using sandbox::worker::Status;
using sandbox::worker::Work;

// Faces of a collection tried at most (a collection of more is refused by the app's side before).
constexpr long kMaxFaces = 64;
// Characters laid out in one run, as a long line of a text layer would be.
constexpr std::size_t kRunCharacters = 64;
// Up to this size of an em, in pixels, every glyph is drawn whole; above it, each glyph's outline is filled
// and stroked through a window of kWindow pixels (what its outline costs does not depend on the window; the
// pixels it covers do, and the smaller sizes have covered them). The window is a 17 px em's width and more:
// scan-converting the window's rows is most of a stroke's time at the largest size (twice as long at 64 px).
constexpr double kRasterisedSize = 64;
constexpr int kWindow = 32;
// What the app draws glyphs with: no hinting, colour glyphs.
constexpr int kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_COLOR;

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePointer = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    Surface(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface)) {
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool inked() {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        if (!data)
            return false;
        const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(surface)) *
                                  std::size_t(cairo_image_surface_get_height(surface));
        return std::any_of(data, data + bytes, [](unsigned char byte) { return byte != 0; });
    }
};

// What decides how a glyph of face `index` draws, apart from which characters map to it and how they are
// laid out: where its outline, bitmap, colour and variation tables lie in the file, and its em and glyph
// index format. Faces of a collection with the same key draw a glyph identically (they share those tables,
// as a CJK collection's language faces share one outline table), so a glyph one of them drew is not drawn
// again for another. Empty when the file's directories cannot be read: the face is then tried whole.
std::uint32_t read32(std::span<const std::uint8_t> font, std::size_t at) {
    return std::uint32_t(font[at]) << 24 | std::uint32_t(font[at + 1]) << 16 |
           std::uint32_t(font[at + 2]) << 8 | std::uint32_t(font[at + 3]);
}

// Where the table directory of face `index` of `font` starts, and how many records it has, when the whole
// directory lies in the file.
std::optional<std::pair<std::size_t, std::size_t>> directoryOf(std::span<const std::uint8_t> font,
                                                               long index) {
    std::size_t directory = 0;
    if (font.size() >= 12 && read32(font, 0) == 0x74746366) { // 'ttcf'
        const std::size_t entry = 12 + 4 * std::size_t(index);
        if (index < 0 || index >= long(read32(font, 8)) || font.size() < entry + 4)
            return std::nullopt;
        directory = read32(font, entry);
    }
    if (directory > font.size() || font.size() - directory < 12)
        return std::nullopt;
    const std::size_t tables = std::size_t(font[directory + 4] << 8 | font[directory + 5]);
    if (font.size() - directory - 12 < 16 * tables)
        return std::nullopt;
    return std::pair(directory, tables);
}

std::string drawingKey(std::span<const std::uint8_t> font, long index) {
    const auto found = directoryOf(font, index);
    if (!found)
        return {};
    const auto [directory, tables] = *found;
    const auto read32 = [&](std::size_t at) { return gfx::read32(font, at); };
    static constexpr const char* kDrawingTables[] = {"glyf", "loca", "CFF ", "CFF2", "COLR", "CPAL",
                                                     "sbix", "CBDT", "CBLC", "EBDT", "EBLC", "SVG ",
                                                     "fvar", "gvar", "avar", "maxp", "bdat", "bloc"};
    std::string key;
    bool head = false;
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = directory + 12 + 16 * t;
        const std::string tag(reinterpret_cast<const char*>(font.data() + record), 4);
        const std::uint32_t offset = read32(record + 8);
        const std::uint32_t length = read32(record + 12);
        if (tag == "head") {
            // unitsPerEm (at 18) and indexToLocFormat (at 50).
            if (length < 54 || offset > font.size() || font.size() - offset < 54)
                return {};
            key.append(reinterpret_cast<const char*>(font.data() + offset + 18), 2);
            key.append(reinterpret_cast<const char*>(font.data() + offset + 50), 2);
            head = true;
            continue;
        }
        if (std::find_if(std::begin(kDrawingTables), std::end(kDrawingTables),
                         [&](const char* drawing) { return tag == drawing; }) == std::end(kDrawingTables))
            continue;
        key += tag + std::to_string(offset) + ":" + std::to_string(length) + ";";
    }
    return head ? key : std::string();
}

// The tags of the tables of face `index` of `font` (a font or a collection); empty when they cannot be read.
std::set<std::string> tablesOf(std::span<const std::uint8_t> font, long index) {
    std::set<std::string> tags;
    if (const auto found = directoryOf(font, index))
        for (std::size_t t = 0; t < found->second; ++t)
            tags.emplace(reinterpret_cast<const char*>(font.data() + found->first + 12 + 16 * t), 4);
    return tags;
}

// Whether face `index` of `original` had bitmap tables that the sanitized face lacks.
bool lostBitmapTables(std::span<const std::uint8_t> sanitized, long index,
                      std::span<const std::uint8_t> original, long originalIndex) {
    if (original.empty())
        return false;
    const auto kept = tablesOf(sanitized, index);
    const auto had = tablesOf(original, originalIndex);
    for (const char* tag : {"EBDT", "EBLC", "CBDT", "CBLC", "sbix", "bdat", "bloc"})
        if (had.contains(tag) && !kept.contains(tag))
            return true;
    return false;
}

// The strike cairo draws a face without outlines from at an em of `size` pixels: the one nearest the size,
// the smallest larger one before any smaller.
int strikeFor(FT_Face face, double size) {
    double nearest = DBL_MAX;
    bool magnify = true;
    int best = 0;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const double distance = face->available_sizes[i].y_ppem / 64.0 - size;
        if ((magnify && distance >= 0) || std::abs(distance) <= nearest) {
            magnify = distance < 0;
            nearest = std::abs(distance);
            best = i;
        }
    }
    return best;
}

// Whether a face is drawn from its strikes alone, as cairo draws it.
bool strikesOnly(FT_Face face) {
    return !FT_IS_SCALABLE(face) && FT_HAS_FIXED_SIZES(face);
}

// Sizes a face to an em of `size` pixels as cairo does when it draws it (strikeFor).
bool sizeFace(FT_Face face, double size) {
    if (!strikesOnly(face))
        return FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) == 0;
    const int best = strikeFor(face, size);
    const FT_Bitmap_Size& strike = face->available_sizes[best];
    return FT_Set_Char_Size(face, strike.x_ppem, strike.y_ppem, 0, 0) == 0 || FT_Select_Size(face, best) == 0;
}

// For each size, which face of the same drawing key (its index plus one) drew each glyph at it; 0 where
// none has. A glyph is drawn once a size: what it costs to draw again is the copy of a picture cairo keeps,
// and the limits follow the glyphs a font maps, not its characters (a hostile cmap maps a million to one).
using DrawnGlyphs = std::vector<std::vector<std::uint8_t>>;

class FontTrialKind final : public sandbox::worker::KindHandler {
public:
    sandbox::Kind kind() const override { return sandbox::Kind::FontTrial; }

    // FreeType's library and its modules, and the code of the four libraries, made ready before the sandbox.
    void warmUp() override {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        Surface surface(16, 16);
        cairo_set_source_rgb(surface.cr, 0, 0, 0);
        cairo_rectangle(surface.cr, 2, 2, 8, 8);
        cairo_fill(surface.cr);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_destroy(buffer);
    }

    Status handle(const Work& work, Reply& reply) override {
        static_assert(sizeof(FontNamesRequest) != sizeof(FontTrialParameters));
        if (work.parameters.size() == sizeof(FontNamesRequest))
            return FontNamesReader::read(m_library, work, reply);
        FontTrialParameters parameters;
        if (work.parameters.size() != sizeof parameters || work.input.empty() || !m_library)
            return Status::BadRequest;
        std::memcpy(&parameters, work.parameters.data(), sizeof parameters);
        if (parameters.sizeCount == 0 || parameters.sizeCount > FontTrialParameters::kMaxSizes)
            return Status::BadRequest;
        for (std::uint32_t i = 0; i < parameters.sizeCount; ++i)
            if (!(parameters.sizes[i] >= 1 && parameters.sizes[i] <= 2048))
                return Status::BadRequest;
        if (parameters.originalBytes >= work.input.size() ||
            parameters.firstCharacter > parameters.lastCharacter)
            return Status::BadRequest;
        const auto sanitized = work.input.first(work.input.size() - std::size_t(parameters.originalBytes));
        const auto original = work.input.last(std::size_t(parameters.originalBytes));
        m_first = parameters.firstCharacter;
        m_last = parameters.lastCharacter;

        FontTrialAnswer answer;
        const auto finish = [&](FontTrialFailure failure, Status status) {
            answer.failure = failure;
            reply.setParameters(std::span(reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer));
            return status;
        };
        // The font tried: the sanitized one, with the kerning it lost when there is some to carry over.
        // Cairo may keep faces of the last font past its request (see tryFace): the font stays until the
        // next.
        // A later share of the same trial finds it as the first did.
        if (parameters.trial == 0 || parameters.trial != m_trial || work.input.size() != m_trialInputBytes) {
            m_kern.reset();
            if (!original.empty())
                m_kern = KernCarryOver::rebuilt(original, parameters.originalFace, sanitized);
            if (m_kern)
                m_font = KernCarryOver::withKern(sanitized, *m_kern);
            if (m_font.empty())
                m_kern.reset();
            m_trial = parameters.trial;
            m_trialInputBytes = work.input.size();
        }
        const std::optional<std::vector<std::uint8_t>>& kern = m_kern;
        std::span<const std::uint8_t> font = sanitized;
        if (kern && kern->size() <= work.output.size())
            font = m_font;
        FT_Face probe = nullptr;
        if (FT_New_Memory_Face(m_library, font.data(), FT_Long(font.size()), -1, &probe) != 0)
            return finish(FontTrialFailure::NoFace, Status::NotDone);
        const long faces = probe->num_faces;
        FT_Done_Face(probe);
        if (faces < 1 || faces > kMaxFaces)
            return finish(FontTrialFailure::NoFace, Status::NotDone);
        std::map<std::string, DrawnGlyphs> drawnByKey;
        DrawnGlyphs alone;
        for (long index = 0; index < faces; ++index) {
            FT_Face opened = nullptr;
            if (FT_New_Memory_Face(m_library, font.data(), FT_Long(font.size()), index, &opened) != 0)
                return finish(FontTrialFailure::NoFace, Status::NotDone);
            const FacePointer face(opened);
            ++answer.faces;
            const std::string key = drawingKey(font, index);
            DrawnGlyphs& drawn = key.empty() ? alone : drawnByKey[key];
            if (key.empty())
                drawn.clear();
            drawn.resize(parameters.sizeCount, std::vector<std::uint8_t>(std::size_t(face->num_glyphs), 0));
            m_stamp = std::uint8_t(index + 1);
            FontTrialFailure failure = tryFace(face.get(), int(index), parameters, drawn, answer);
            if (failure == FontTrialFailure::DrawingInError && m_outOfMemory)
                return finish(failure, Status::OutOfMemory);
            // A face that maps characters none of which has ink, outline or bitmap, would draw every text
            // blank; when the sanitizer took its bitmaps, that is the sanitizer's doing, not the font's.
            if (failure == FontTrialFailure::None && m_mapped && !m_ink &&
                lostBitmapTables(font, index, original,
                                 faces > 1 ? long(index) : long(parameters.originalFace)))
                failure = FontTrialFailure::LostItsBitmaps;
            if (failure != FontTrialFailure::None)
                return finish(failure, Status::NotDone);
        }
        if (font.data() == m_font.data() && kern) {
            std::copy(kern->begin(), kern->end(), work.output.begin());
            reply.outputBytes = kern->size();
            answer.kernBytes = std::uint32_t(kern->size());
        }
        return finish(FontTrialFailure::None, Status::Done);
    }

private:
    FontTrialFailure tryFace(FT_Face face, int index, const FontTrialParameters& parameters,
                             DrawnGlyphs& drawn, FontTrialAnswer& answer) {
        m_outOfMemory = false;
        // Registration: fontconfig reads the face's names, coverage and languages, once a font (in the share
        // of its first characters).
        if (m_first == 0) {
            FcPattern* description =
                FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(""), index, nullptr);
            if (!description)
                return FontTrialFailure::NotDescribed;
            FcPatternDestroy(description);
        }

        // The characters of the share, from the character map's first at or after its start.
        std::vector<hb_codepoint_t> characters;
        FT_UInt glyph = 0;
        FT_ULong c =
            m_first == 0 ? FT_Get_First_Char(face, &glyph) : FT_Get_Next_Char(face, m_first - 1, &glyph);
        for (; glyph != 0 && c <= m_last; c = FT_Get_Next_Char(face, c, &glyph))
            if (c >= m_first)
                characters.push_back(hb_codepoint_t(c));
        answer.characters += std::uint32_t(characters.size());
        m_mapped = !characters.empty();
        // A face with strikes draws them; one without has ink where a glyph's outline has an extent.
        m_ink = FT_HAS_FIXED_SIZES(face);
        if (characters.empty())
            return FontTrialFailure::None;

        // Cairo keeps font faces and their scaled fonts past this request: the face it draws from is its own
        // reference, let go when cairo lets go of the font face.
        cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, kLoadFlags);
        FT_Reference_Face(face);
        if (cairo_font_face_set_user_data(fontFace, &m_faceKey, face, [](void* held) {
                FT_Done_Face(static_cast<FT_Face>(held));
            }) != CAIRO_STATUS_SUCCESS)
            FT_Done_Face(face);
        hb_font_t* font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, kLoadFlags);
        hb_buffer_t* buffer = hb_buffer_create();
        FontTrialFailure failure = FontTrialFailure::None;
        m_shaped.clear();
        // A face drawn from outlines (or colour layers of them) costs the most at the largest size drawn
        // whole; only a face with bitmap strikes, which draws another picture at each size, is drawn at the
        // smaller sizes too.
        double largestWhole = 0;
        for (std::uint32_t s = 0; s < parameters.sizeCount; ++s)
            if (parameters.sizes[s] <= kRasterisedSize)
                largestWhole = std::max(largestWhole, parameters.sizes[s]);
        for (std::uint32_t s = 0; s < parameters.sizeCount && failure == FontTrialFailure::None; ++s) {
            const double size = parameters.sizes[s];
            if (size < largestWhole && !parameters.stroked[s] && !FT_HAS_FIXED_SIZES(face))
                continue;
            // A face of strikes only draws the same pictures at every size that selects the same strike,
            // scaled to the size: the largest such size drawn whole costs what the others do, or more.
            if (strikesOnly(face) && size <= kRasterisedSize &&
                std::any_of(parameters.sizes, parameters.sizes + parameters.sizeCount, [&](double other) {
                    return other > size && other <= kRasterisedSize &&
                           strikeFor(face, other) == strikeFor(face, size);
                }))
                continue;
            // A face without outlines has no outline to fill or stroke larger: cairo traces the strike's
            // picture, scaled to the size, pixel by pixel, which costs what the size does, whatever the font
            // holds (and minutes for a face of thousands of emoji). Its pictures were decoded at the sizes
            // drawn whole.
            if (size > kRasterisedSize && !FT_IS_SCALABLE(face))
                continue;
            const double stroke = parameters.stroked[s] ? size * parameters.strokeFraction : 0;
            failure = size <= kRasterisedSize
                          ? drawAt(face, fontFace, font, buffer, characters, size, stroke, drawn[s])
                          : outlineAt(face, fontFace, size, stroke, drawn[s]);
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        cairo_font_face_destroy(fontFace);
        return failure;
    }

    // Whether glyph `glyph` is to be drawn at a size by this face: unless it was drawn there already.
    bool toDraw(std::vector<std::uint8_t>& drawn, unsigned long glyph) const {
        if (glyph >= drawn.size())
            return true;
        if (drawn[glyph] != 0)
            return false;
        drawn[glyph] = m_stamp;
        return true;
    }

    // Lays out the characters in runs and draws each run filled, then stroked, into a picture a few ems
    // across: the pen wraps within it, so that every glyph lands on pixels and is rasterised. Every
    // character is laid out; a glyph an earlier face of the same drawing key drew at this size is not drawn
    // again.
    FontTrialFailure drawAt(FT_Face face, cairo_font_face_t* fontFace, hb_font_t* font, hb_buffer_t* buffer,
                            const std::vector<hb_codepoint_t>& characters, double size, double strokeWidth,
                            std::vector<std::uint8_t>& drawn) {
        if (!sizeFace(face, size))
            return FontTrialFailure::NotSized;
        hb_ft_font_changed(font);
        m_shaped.clear();
        const int extent = int(std::ceil(size * 3));
        Surface picture(extent, extent);
        cairo_t* cr = picture.cr;
        cairo_set_font_face(cr, fontFace);
        cairo_set_font_size(cr, size);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_line_width(cr, std::max(strokeWidth, 1.0));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        const double room = extent - size;
        bool inked = false;
        std::vector<cairo_glyph_t> glyphs;
        for (std::size_t start = 0; start < characters.size(); start += kRunCharacters) {
            const std::size_t count = std::min(kRunCharacters, characters.size() - start);
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_codepoints(buffer, characters.data() + start, int(count), 0, int(count));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned int length = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
            glyphs.clear();
            double x = 0;
            double y = 0;
            for (unsigned int i = 0; i < length; ++i) {
                m_shaped.push_back(infos[i].codepoint);
                // Whether the face has ink at all, over every glyph laid out (those an earlier face of the
                // same drawing drew too).
                if (!m_ink) {
                    hb_glyph_extents_t extents{};
                    m_ink = hb_font_get_glyph_extents(font, infos[i].codepoint, &extents) &&
                            extents.width != 0 && extents.height != 0;
                }
                if (toDraw(drawn, infos[i].codepoint)) {
                    hb_glyph_extents_t extents{};
                    if (!inked && hb_font_get_glyph_extents(font, infos[i].codepoint, &extents) &&
                        extents.width != 0 && extents.height != 0)
                        inked = true;
                    glyphs.push_back({infos[i].codepoint,
                                      std::fmod(std::abs(x + positions[i].x_offset / 64.0), room),
                                      size + std::fmod(std::abs(y - positions[i].y_offset / 64.0), room)});
                }
                x += positions[i].x_advance / 64.0;
                y += positions[i].y_advance / 64.0;
            }
            cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
            // Each glyph stroked by itself, as the app strokes them (one outline's polygon at a time).
            for (std::size_t i = 0; strokeWidth > 0 && i < glyphs.size(); ++i) {
                cairo_glyph_path(cr, &glyphs[i], 1);
                cairo_stroke(cr);
            }
            if (const cairo_status_t status = cairo_status(cr); status != CAIRO_STATUS_SUCCESS) {
                m_outOfMemory = status == CAIRO_STATUS_NO_MEMORY;
                return FontTrialFailure::DrawingInError;
            }
        }
        if (inked && !picture.inked())
            return FontTrialFailure::DrewNothing;
        return FontTrialFailure::None;
    }

    // Fills and strokes the outline of every glyph the last layout gave, at `size`, each placed so that the
    // window sees the middle of its em.
    FontTrialFailure outlineAt(FT_Face face, cairo_font_face_t* fontFace, double size, double strokeWidth,
                               std::vector<std::uint8_t>& drawn) {
        if (!sizeFace(face, size))
            return FontTrialFailure::NotSized;
        Surface picture(kWindow, kWindow);
        cairo_t* cr = picture.cr;
        cairo_set_font_face(cr, fontFace);
        cairo_set_font_size(cr, size);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_line_width(cr, std::max(strokeWidth, 1.0));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        std::vector<cairo_glyph_t> glyphs;
        for (std::size_t start = 0; start < m_shaped.size(); start += kRunCharacters) {
            const std::size_t count = std::min(kRunCharacters, m_shaped.size() - start);
            glyphs.clear();
            for (std::size_t i = 0; i < count; ++i)
                if (toDraw(drawn, m_shaped[start + i]))
                    glyphs.push_back(
                        {m_shaped[start + i], kWindow / 2.0 - size * 0.3, kWindow / 2.0 + size * 0.35});
            for (const cairo_glyph_t& glyph : glyphs) {
                cairo_glyph_path(cr, &glyph, 1);
                if (strokeWidth > 0) {
                    cairo_fill_preserve(cr);
                    cairo_stroke(cr);
                } else {
                    cairo_fill(cr);
                }
            }
            if (const cairo_status_t status = cairo_status(cr); status != CAIRO_STATUS_SUCCESS) {
                m_outOfMemory = status == CAIRO_STATUS_NO_MEMORY;
                return FontTrialFailure::DrawingInError;
            }
        }
        return FontTrialFailure::None;
    }

    // The glyphs of the last layout, for the sizes drawn by their outlines.
    std::vector<unsigned long> m_shaped;
    FT_Library m_library{nullptr};
    cairo_user_data_key_t m_faceKey{};
    bool m_outOfMemory{false};
    // The face being tried, as it marks the glyphs it drew (kMaxFaces is below 255).
    std::uint8_t m_stamp{1};
    // The share of the characters tried.
    std::uint32_t m_first{0};
    std::uint32_t m_last{0};
    // Whether the face being tried maps a character of the share, and whether any of them has ink.
    bool m_mapped{false};
    bool m_ink{false};
    // The sanitized font with the kerning carried over, when it is the font tried, and that kerning (none
    // when nothing was carried over), for the trial `m_trial` of an input of `m_trialInputBytes`.
    std::vector<std::uint8_t> m_font;
    std::optional<std::vector<std::uint8_t>> m_kern;
    std::uint64_t m_trial{0};
    std::size_t m_trialInputBytes{0};
};

} // namespace

} // namespace gfx

sandbox::worker::KindHandler& sandbox::worker::fontTrialKind() {
    static gfx::FontTrialKind kind;
    return kind;
}
