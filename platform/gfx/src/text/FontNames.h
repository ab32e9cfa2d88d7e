#pragma once

// The names a downloaded font answers to as it came, face by face, read in the sandboxed worker (the font
// trial kind, FontNamesParameters.h) before anything else is done with it: the sanitizer rewrites names (a
// PostScript name's spaces, names it makes up for a font without them), so a font is registered, and found
// by the texts that chose it, under the names read here. Nothing of the font is parsed in this process.
//
// Limits, per font: kCpuSeconds of CPU, kWallSeconds on the wall, an address space of kBaseAddressSpace
// plus kAddressSpacePerByte times the font (FreeType holds a WOFF or WOFF2 whole once it is unpacked).

#include <sandbox/Limits.h>
#include <sandbox/WorkerPool.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx {

class FontNames {
public:
    static constexpr double kCpuSeconds = 5;
    static constexpr double kWallSeconds = 30;
    static constexpr std::uint64_t kBaseAddressSpace = std::uint64_t(512) << 20;
    static constexpr std::uint64_t kAddressSpacePerByte = 16;
    static constexpr std::uint32_t kMaxFaces = 64;
    // A longer name is not taken (a PostScript name holds 63 characters at most).
    static constexpr std::uint32_t kMaxNameBytes = 255;
    // fontconfig has FreeType load the text of every name record of a face at once, and records may share
    // one string: 5,400 records naming one 64 KB string are 350 MB from a 130 KB file. A face whose records
    // hold more than this is refused before that, whatever the memory left; ordinary fonts hold under 20 KB.
    static constexpr std::uint32_t kMaxNameTextBytes = std::uint32_t(16) << 20;
    // Glyphs counted at most: enough to tell how many workers the font's trial takes
    // (FontTrial::WorkersAhead).
    static constexpr std::uint32_t kMaxGlyphsCounted = 8192;

    struct Face {
        // As fontconfig reads it from the face: what registration returns and the texts name.
        std::string postScriptName;
        std::string family;
        std::string fullName;
        std::string style;
        // The text of the PostScript name record the face carries (empty when it has none).
        std::string postScriptRecord;
        // Whether the face carries a PostScript name of its own (a record of it, or its CFF font's name).
        bool ownPostScriptName{false};
        // The name IDs 1 to 6 the face has a record of (ID n at bit n - 1).
        std::uint8_t namedIds{0};
        bool hasNameId(int id) const { return id >= 1 && id <= 6 && (namedIds >> (id - 1) & 1) != 0; }
    };

    struct Result {
        std::vector<Face> faces;
        // Why they could not be read; empty when they were.
        std::string refusal;
        // The distinct glyphs the faces map (as FontTrial counts them), over the faces drawn from outlines
        // and over those with bitmap strikes: kMaxGlyphsCounted at most together.
        std::uint32_t outlineGlyphs{0};
        std::uint32_t pictureGlyphs{0};
        bool read() const { return refusal.empty(); }
    };

    FontNames() = delete;

    static Result read(std::span<const std::uint8_t> font);

    // For tests: another program in place of the worker.
    static void replaceProgramForTesting(std::optional<sandbox::WorkerPool::Replacement> replacement);
};

} // namespace gfx
