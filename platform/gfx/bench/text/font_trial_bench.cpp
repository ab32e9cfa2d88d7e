// What checking a downloaded font costs (the sanitizer's process, then the trial in the sandboxed worker:
// every mapped character laid out and drawn at three sizes, filled and stroked) beside what registering it
// cost before, with one layout of every character it maps. Registration holds for the rest of a process and
// refuses a second copy of a font, so each plain run is a forked child of its own (its fork counted in);
// the check runs here, its work in the sanitizer's and the worker's processes, the worker kept idle between
// fonts as the app keeps it. Real time: the work is other processes' CPU time.
#include "FontSanitizer.h"
#include "FontTrial.h"

#include <core/AppendUtf8.h>
#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
    "/usr/share/fonts/opentype/inter/InterDisplay-Bold.otf",
};

Bytes bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every character the font's first face maps, as UTF-8.
std::string mappedCharacters(const std::filesystem::path& file) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string text;
    if (FT_Init_FreeType(&library) != 0)
        return text;
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0;
             c = FT_Get_Next_Char(face, c, &glyph)) {
            if (c < 0x20 || (c >= 0xD800 && c < 0xE000))
                continue;
            core::appendUtf8(text, std::uint32_t(c));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return text;
}

// Registration as before, and one layout of every mapped character at a text layer's size, in a child.
void plainRegistrationAndLayout(benchmark::State& state, std::filesystem::path font) {
    const std::string text = mappedCharacters(font);
    const auto folder =
        std::filesystem::temp_directory_path() / ("corvane-font-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto copy = folder / font.filename();
    std::filesystem::copy_file(font, copy, std::filesystem::copy_options::overwrite_existing);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const auto name = gfx::Font::registerFont(copy);
            if (!name)
                ::_exit(1);
            gfx::TextAttributes attributes;
            attributes.font = gfx::Font::named(*name, gfx::FontTrial::kLayerSize);
            const auto size = gfx::TextLayout::measure(gfx::AttributedString(text, attributes));
            ::_exit(size.width > 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the font did not register");
    }
    std::filesystem::remove_all(folder);
}

void sanitizeAndTry(benchmark::State& state, std::filesystem::path font) {
    const Bytes bytes = bytesOf(font);
    // A worker ready, as the app has one after its first font.
    (void)gfx::FontTrial::run(gfx::FontSanitizer::sanitize(bytesOf(kFonts[2])).font);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto sanitized = gfx::FontSanitizer::sanitize(bytes);
        const auto trial = gfx::FontTrial::run(sanitized.font);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!sanitized.sanitized() || !trial.passed())
            state.SkipWithError("the font was refused");
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const char* font : kFonts) {
        const std::filesystem::path path = font;
        if (!std::filesystem::exists(path))
            continue;
        const std::string stem = path.stem().string();
        benchmark::RegisterBenchmark(("PlainRegistrationAndLayout/" + stem).c_str(),
                                     plainRegistrationAndLayout, path)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->Repetitions(3)
            ->ReportAggregatesOnly(false);
        benchmark::RegisterBenchmark(("SanitizeAndTry/" + stem).c_str(), sanitizeAndTry, path)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
