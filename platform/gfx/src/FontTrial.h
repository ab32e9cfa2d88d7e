#pragma once

// Where a downloaded font is tried before the app registers it: in the sandboxed worker (the font trial
// kind, FontTrialParameters.h), which lays out and draws every character the font maps at the app's sizes
// (kListSize, the font list's; kLayerSize, a text layer's; kLargestSize, the largest glyph an export draws:
// the editor's largest text size times kExportScale), filled, and at the largest size with the outline and
// bold stroke too. What a size costs bounds what the same outlines cost smaller, so the list's size is drawn
// only for a face with bitmap strikes (a picture of its own at each size), and the stroke only at the
// largest size. There is no fallback: when the worker cannot be started, the font is refused.
//
// Limits, per font:
// - CPU: kBaseCpuSeconds plus kCpuSecondsPerGlyph for each glyph of each face (the font's own count, read
//   from its 'maxp' tables, at most kMaxGlyphs a face): ordinary fonts take a few milliseconds a glyph at
//   the four sizes (gfx_font_trial_bench), so a slow, busy machine never refuses one.
// - Clock on the wall: kWallSeconds. Address space: kBaseAddressSpace (the worker, its libraries, cairo's
//   picture at the largest size and its glyph caches) plus kAddressSpacePerByte times the font.

#include <sandbox/Limits.h>
#include <sandbox/WorkerPool.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gfx {

class FontTrial {
public:
    static constexpr double kListSize = 12;
    static constexpr double kLayerSize = 17;
    static constexpr double kLargestTextSize = 80;
    static constexpr double kExportScale = 4;
    static constexpr double kLargestSize = kLargestTextSize * kExportScale;
    // The outline and bold stroke's width, a tenth of the em at most.
    static constexpr double kStrokeFraction = 0.1;

    static constexpr double kBaseCpuSeconds = 5;
    static constexpr double kCpuSecondsPerGlyph = 0.01;
    static constexpr std::uint64_t kMaxGlyphs = 65535;
    static constexpr std::uint64_t kMaxFaces = 64;
    static constexpr double kWallSeconds = 120;
    static constexpr std::uint64_t kBaseAddressSpace = std::uint64_t(768) << 20;
    static constexpr std::uint64_t kAddressSpacePerByte = 8;
    static constexpr double kLifeCpuSeconds = 1200;
    static constexpr std::uint64_t kLargestFontBytes = std::uint64_t(128) << 20;

    struct Result {
        // Why the font was refused; empty when it passed.
        std::string refusal;
        bool passed() const { return refusal.empty(); }
    };

    FontTrial() = delete;

    // The glyphs of every face of `font` (an sfnt or a collection), as its 'maxp' tables count them; nothing
    // when the file is not laid out as one, or names more faces than kMaxFaces.
    static std::optional<std::uint64_t> glyphCount(std::span<const std::uint8_t> font);
    static sandbox::Limits limitsFor(std::span<const std::uint8_t> font);
    static Result run(std::span<const std::uint8_t> font);

    // For tests: another program in place of the worker, and other limits; nothing restores the defaults.
    static void replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement);
    static void replaceLimitsForTesting(std::optional<sandbox::Limits> limits);
};

} // namespace gfx
