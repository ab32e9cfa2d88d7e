#pragma once

// Where a downloaded font is tried before the app registers it: in the sandboxed worker (the font trial
// kind, FontTrialParameters.h), which lays out and draws every character the font maps at the app's sizes
// (kListSize, the font list's; kLayerSize, a text layer's; kLargestSize, the largest glyph an export draws:
// the editor's largest text size times kExportScale), filled, and at the largest size with the outline and
// bold stroke too. What a size costs bounds what the same outlines cost smaller, so the list's size is drawn
// only for a face with bitmap strikes (a picture of its own at each size), and the stroke only at the
// largest size. There is no fallback: when the worker cannot be started, the font is refused.
//
// What the sanitizer drops is looked for in the font as it came, handed to the worker beside the sanitized
// one: kerning it lost is carried over (KernCarryOver.h; the trial tries, and `Result::font` holds, the
// sanitized font with it), and a face that would draw nothing once its bitmap tables are gone is refused.
// A face of bitmap strikes only (colour emoji) is sized as cairo sizes it, to the strike nearest the size.
//
// Limits, per font:
// - CPU: kBaseCpuSeconds (a fresh worker's start is counted in its first request) plus, for each glyph a
//   face maps (the distinct glyphs of the Unicode character map FreeType selects, read from the sanitized
//   font), kCpuSecondsPerGlyph, or kCpuSecondsPerPictureGlyph in a face with bitmap strikes (its pictures
//   are decoded and scaled at each size that selects a strike of its own); times kSanitizerSlowdown in a
//   build under a sanitizer. Each is about four times what the costliest ordinary faces of the corpus
//   (scripts/font-corpus, docs/font-corpus.md) spent a glyph: 0.23 ms (Linux Libertine Italic), 1.3 ms (Noto
//   Color Emoji). A small hostile font whose few glyphs cost what thousands do (composites fanned out to
//   32,000 points, CFF subroutines called millions of times: 50 to 200 ms a glyph) runs out within half a
//   second.
// - A font whose glyphs are allowed more than kOneShareSeconds (2,000 glyphs of outlines) is tried in several
//   workers at once, one a core (at most kMaxWorkers), all at a lower priority than the app's threads:
//   Debian's cairo deadlocks when threads of one process draw glyphs through its glyph cache, so the workers
//   are processes. Its characters are cut into shares of kShareSeconds of allowance on average (at
//   most kMaxShares, and four a worker), each worker taking the next share when it is done with one, as the
//   glyphs of some ranges cost twice what others do; the shares grow smaller in the order they are taken,
//   so that the workers end about together. Each share has its share's allowance, and the base
//   (so a large font's wait grows by four bases at most). The first worker is kept idle for the next font,
//   the others are ended after it. Every share reads the fonts from one memory file made for the trial
//   (sandbox::SharedInput), not from a copy of its own. The workers a trial will take can be started while
//   the font is sanitized (WorkersAhead), so that none starts, or loads its libraries, on the trial's time.
// - Clock on the wall: kWallSeconds. Address space: kBaseAddressSpace (the worker, its libraries, cairo's
//   picture at the largest size and its glyph caches) plus kAddressSpacePerByte times the font (both fonts
//   the request holds).

#include <sandbox/Limits.h>
#include <sandbox/WorkerPool.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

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

    static constexpr double kBaseCpuSeconds = 0.25;
    static constexpr double kCpuSecondsPerGlyph = 0.001;
    static constexpr double kCpuSecondsPerPictureGlyph = 0.005;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr double kSanitizerSlowdown = 6;
#else
    static constexpr double kSanitizerSlowdown = 1;
#endif
    static constexpr double kOneShareSeconds = 2;
    static constexpr double kShareSeconds = 0.25;
    static constexpr std::uint64_t kMaxShares = 256;
    static constexpr std::uint64_t kMaxWorkers = 32;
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
        // The font to register when it is not the sanitized one: that font with the kerning the sanitizer
        // dropped. Empty when nothing was carried over.
        std::vector<std::uint8_t> font;
        // The CPU time the workers spent on the trial, all shares together (0 when it is not known), and
        // the shares it was cut into.
        double workerCpuSeconds{0};
        std::size_t shares{0};
        bool passed() const { return refusal.empty(); }
    };

    FontTrial() = delete;

    // The glyphs of every face of `font` (an sfnt or a collection), as its 'maxp' tables count them; nothing
    // when the file is not laid out as one, or names more faces than kMaxFaces.
    static std::optional<std::uint64_t> glyphCount(std::span<const std::uint8_t> font);
    // The glyphs the faces of `font` map through the Unicode character map FreeType selects, each glyph
    // counted once a face.
    static std::uint64_t mappedGlyphs(std::span<const std::uint8_t> font);
    // The CPU time the glyphs of `font` are allowed, all faces together.
    static double glyphAllowance(std::span<const std::uint8_t> font);
    // The same from the glyphs counted: those of faces drawn from outlines and of faces with bitmap strikes.
    static double glyphAllowance(std::uint64_t outlineGlyphs, std::uint64_t pictureGlyphs);
    // The workers a trial whose glyphs are allowed `allowance` takes at once.
    static std::size_t workersFor(double allowance);
    // The limits of a trial of `font` (sanitized) whose glyphs are allowed `glyphSeconds` of CPU.
    static sandbox::Limits limitsFor(std::span<const std::uint8_t> font, double glyphSeconds);
    static sandbox::Limits limitsFor(std::span<const std::uint8_t> font);
    // Tries `font`, as the sanitizer wrote it; `original` is the font as it came (or empty), of which the
    // sanitized font is face `originalFace`, or all faces when both are collections.
    static Result run(std::span<const std::uint8_t> font, std::span<const std::uint8_t> original = {},
                      std::uint32_t originalFace = 0);

    // The workers the trial of a font whose glyphs are allowed `allowance` will take, started on a thread of
    // their own while this lives (they load their libraries meanwhile), for the trial to find idle. Those the
    // trial did not take are ended with it.
    class WorkersAhead {
    public:
        explicit WorkersAhead(double allowance);
        ~WorkersAhead();
        WorkersAhead(const WorkersAhead&) = delete;
        WorkersAhead& operator=(const WorkersAhead&) = delete;

    private:
        std::thread m_starting;
    };

private:
    static Result refusalOf(const sandbox::WorkerPool::Result& result);

public:
    // For tests: another program in place of the worker, and other limits; nothing restores the defaults.
    static void replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement);
    static void replaceLimitsForTesting(std::optional<sandbox::Limits> limits);
    // For tests: the idle workers kept for the first share and those started for the others.
    static std::vector<pid_t> idleWorkersForTesting();
};

} // namespace gfx
