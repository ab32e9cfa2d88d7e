#pragma once

// The parameters of a request of the font trial kind (sandbox::Kind::FontTrial) and its answer, as the app's
// side (FontTrial.h) and the worker's (gfx/worker/FontTrialKind.cpp) lay them out. The request's input is
// the font file as the sanitizer rewrote it; it has no output.

#include <cstdint>

namespace gfx {

struct FontTrialParameters {
    static constexpr int kMaxSizes = 4;
    // The sizes of an em, in pixels, that every character the font maps is laid out and drawn at.
    double sizes[kMaxSizes]{};
    std::uint32_t sizeCount{0};
    // Whether the size is also drawn with the outline and bold stroke (the font list's previews are not).
    std::uint8_t stroked[kMaxSizes]{};
    // The width of the outline and bold stroke, as a fraction of the em.
    double strokeFraction{0};
};

enum class FontTrialFailure : std::uint32_t {
    None = 0,
    // FreeType opened no face of it.
    NoFace = 1,
    // Fontconfig could not describe a face.
    NotDescribed = 2,
    // Cairo's drawing was left in error.
    DrawingInError = 3,
    // Glyphs with outlines drew no pixel.
    DrewNothing = 4,
    // FreeType could not size a face at one of the sizes.
    NotSized = 5,
};

struct FontTrialAnswer {
    FontTrialFailure failure{FontTrialFailure::None};
    std::uint32_t faces{0};
    // Characters mapped over all faces.
    std::uint32_t characters{0};
};

} // namespace gfx
