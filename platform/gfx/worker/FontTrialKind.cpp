// The worker's side of the font trial: does with a downloaded font, taken from memory, what the app will do
// with it once it is registered (fontconfig describes each face; HarfBuzz lays out and cairo draws every
// character the face maps, filled and stroked, at each size the request names), so that a font whose cost
// no check can price spends it here, behind the request's limits, and not in the app. No library opens a
// file: FreeType reads the request's input, fontconfig describes the face FreeType opened, and cairo and
// HarfBuzz draw from that face.
#include "FontTrialParameters.h"
#include "Kinds.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fcfreetype.h>
#include <hb-ft.h>
#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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
// pixels it covers do, and the smaller sizes have covered them).
constexpr double kRasterisedSize = 64;
constexpr int kWindow = 64;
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
        FontTrialParameters parameters;
        if (work.parameters.size() != sizeof parameters || work.input.empty() || !m_library)
            return Status::BadRequest;
        std::memcpy(&parameters, work.parameters.data(), sizeof parameters);
        if (parameters.sizeCount == 0 || parameters.sizeCount > FontTrialParameters::kMaxSizes)
            return Status::BadRequest;
        for (std::uint32_t i = 0; i < parameters.sizeCount; ++i)
            if (!(parameters.sizes[i] >= 1 && parameters.sizes[i] <= 2048))
                return Status::BadRequest;

        FontTrialAnswer answer;
        const auto finish = [&](FontTrialFailure failure, Status status) {
            answer.failure = failure;
            reply.setParameters(std::span(reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer));
            return status;
        };
        FT_Face probe = nullptr;
        if (FT_New_Memory_Face(m_library, work.input.data(), FT_Long(work.input.size()), -1, &probe) != 0)
            return finish(FontTrialFailure::NoFace, Status::NotDone);
        const long faces = probe->num_faces;
        FT_Done_Face(probe);
        if (faces < 1 || faces > kMaxFaces)
            return finish(FontTrialFailure::NoFace, Status::NotDone);
        for (long index = 0; index < faces; ++index) {
            FT_Face opened = nullptr;
            if (FT_New_Memory_Face(m_library, work.input.data(), FT_Long(work.input.size()), index,
                                   &opened) != 0)
                return finish(FontTrialFailure::NoFace, Status::NotDone);
            const FacePointer face(opened);
            ++answer.faces;
            const FontTrialFailure failure = tryFace(face.get(), int(index), parameters, answer);
            if (failure == FontTrialFailure::DrawingInError && m_outOfMemory)
                return finish(failure, Status::OutOfMemory);
            if (failure != FontTrialFailure::None)
                return finish(failure, Status::NotDone);
        }
        return finish(FontTrialFailure::None, Status::Done);
    }

private:
    FontTrialFailure tryFace(FT_Face face, int index, const FontTrialParameters& parameters,
                             FontTrialAnswer& answer) {
        m_outOfMemory = false;
        // Registration: fontconfig reads the face's names, coverage and languages.
        FcPattern* description =
            FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(""), index, nullptr);
        if (!description)
            return FontTrialFailure::NotDescribed;
        FcPatternDestroy(description);

        std::vector<hb_codepoint_t> characters;
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
            characters.push_back(hb_codepoint_t(c));
        answer.characters += std::uint32_t(characters.size());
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
        for (std::uint32_t s = 0; s < parameters.sizeCount && failure == FontTrialFailure::None; ++s) {
            const double size = parameters.sizes[s];
            const double stroke = parameters.stroked[s] ? size * parameters.strokeFraction : 0;
            failure = size <= kRasterisedSize ? drawAt(face, fontFace, font, buffer, characters, size, stroke)
                                              : outlineAt(face, fontFace, size, stroke);
        }
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        cairo_font_face_destroy(fontFace);
        return failure;
    }

    // Lays out the characters in runs and draws each run filled, then stroked, into a picture a few ems
    // across: the pen wraps within it, so that every glyph lands on pixels and is rasterised.
    FontTrialFailure drawAt(FT_Face face, cairo_font_face_t* fontFace, hb_font_t* font, hb_buffer_t* buffer,
                            const std::vector<hb_codepoint_t>& characters, double size, double strokeWidth) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0)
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
            glyphs.resize(length);
            double x = 0;
            double y = 0;
            for (unsigned int i = 0; i < length; ++i) {
                hb_glyph_extents_t extents{};
                if (!inked && hb_font_get_glyph_extents(font, infos[i].codepoint, &extents) &&
                    extents.width != 0 && extents.height != 0)
                    inked = true;
                glyphs[i].index = infos[i].codepoint;
                m_shaped.push_back(infos[i].codepoint);
                glyphs[i].x = std::fmod(std::abs(x + positions[i].x_offset / 64.0), room);
                glyphs[i].y = size + std::fmod(std::abs(y - positions[i].y_offset / 64.0), room);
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
    FontTrialFailure outlineAt(FT_Face face, cairo_font_face_t* fontFace, double size, double strokeWidth) {
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72) != 0)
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
            glyphs.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                glyphs[i] = {m_shaped[start + i], kWindow / 2.0 - size * 0.3, kWindow / 2.0 + size * 0.35};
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
};

} // namespace

} // namespace gfx

sandbox::worker::KindHandler& sandbox::worker::fontTrialKind() {
    static gfx::FontTrialKind kind;
    return kind;
}
