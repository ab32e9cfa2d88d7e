// A downloaded font up to its registration: the app's own count of its glyphs (which its trial's limits
// follow), then the sanitizer's process and the trial in the sandboxed worker, as a font from the font list
// or a template goes through them. The trial's limits are lowered to fit the fuzzer's 2 s an input; a font
// refused for them is an answer, not a finding.
#include "PlatformFuzz.h"

#include "DownloadedFontCheck.h"
#include "FontTrial.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

int fuzz_font_check(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)gfx::FontTrial::glyphCount(bytes);
    static const bool limited = [] {
        gfx::FontTrial::replaceLimitsForTesting(sandbox::Limits{0.5, 1.5, gfx::FontTrial::kBaseAddressSpace});
        return true;
    }();
    (void)limited;
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-font-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "downloaded.font";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const auto verdict = gfx::DownloadedFontCheck::admit(file);
    // A refused font is removed (one kept from registration only for want of a PostScript name stays); an
    // admitted one holds what the sanitizer wrote.
    if (!verdict.admitted() && verdict.refusal != gfx::DownloadedFontCheck::kNoPostScriptName &&
        std::filesystem::exists(file))
        std::abort();
    std::error_code error;
    std::filesystem::remove(file, error);
    return 0;
}
