#pragma once

// The parameters of a request of the font trial kind (sandbox::Kind::FontTrial) and its answer, as the app's
// side (FontTrial.h) and the worker's (gfx/worker/FontTrialKind.cpp) lay them out. The request's input is
// the font file as the sanitizer rewrote it, followed by the font as it came (`originalBytes` of it), when
// the app hands that over: the worker reads from the original only what the sanitizer dropped
// (KernCarryOver.h, and which bitmap tables it had). Its output, when the trial passes, is the 'kern' table
// carried over
// (`kernBytes` of it, none when nothing was), the font tried being the sanitized one with that table.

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
    // The bytes of the input, at its end, that are the font as it came (0: none handed over), and which
    // face of it the sanitized font is (a face of a collection may be sanitized by itself).
    std::uint64_t originalBytes{0};
    std::uint32_t originalFace{0};
    // The share of the characters this request tries (its first and last code point): a large font is
    // tried in several workers at once, each a share.
    std::uint32_t firstCharacter{0};
    std::uint32_t lastCharacter{0x10FFFF};
    // The trial the request is a share of (0: none): a worker that tried a share of the same trial keeps
    // what it found of the font in it (the kerning carried over) for the next.
    std::uint64_t trial{0};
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
    // Nothing it maps draws: the sanitizer dropped the bitmap tables its glyphs had no outline without.
    LostItsBitmaps = 6,
};

struct FontTrialAnswer {
    FontTrialFailure failure{FontTrialFailure::None};
    std::uint32_t faces{0};
    // Characters mapped over all faces.
    std::uint32_t characters{0};
    // The bytes of the output: the 'kern' table carried over, 0 when none was.
    std::uint32_t kernBytes{0};
};

} // namespace gfx
