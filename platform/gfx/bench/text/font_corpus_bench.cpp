// A downloaded font's check over a corpus of real font files (scripts/font-corpus lists them), in two
// modes:
// - compare: each file registered through the check (the font list's path: sanitized, tried in the
//   worker, registered) and registered plainly, each in a child of its own; a sample of the characters its
//   first face maps drawn at 40 px by the name each registration returned, and the pixels compared. One
//   line a file: its verdict, the refusal's reason, whether the two drew the same ("-" when either was
//   refused; a plain registration refuses a name the app's own fonts answer to).
// - bench: what the check costs beside a plain registration and layout of the same file, in one run: the
//   check (the sanitizer's process, with the names read in the worker meanwhile, and once they are the
//   trial's workers starting; then the trial) here, its worker kept idle between fonts as the app keeps it;
//   the plain registration and one layout of every mapped character in a forked child; the sanitizer alone,
//   by itself; and the floor, the check of a font of one glyph (the processes' start and the round trips).
//   The least of a few runs of each. Also the workers' CPU a mapped glyph, what the trial's allowance is
//   sized from.
//
//   gfx_font_corpus_bench compare LIST [RESULTS]
//   gfx_font_corpus_bench bench LIST ONE_GLYPH_FONT [RUNS] [--unlimited]
// LIST holds one font file a line. Wall time throughout: the work is other processes' CPU.
#include "DownloadedFontCheck.h"
#include "FontNames.h"
#include "FontSanitizer.h"
#include "FontTrial.h"

#include <core/AppendUtf8.h>
#include <core/Sha256.h>
#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr double kDrawnSize = 40;
constexpr std::size_t kSampleCharacters = 40;

Bytes bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The characters the first face maps (printable ones: no controls, spaces or surrogates), all of them or
// `wanted` spread evenly over them, as UTF-8.
std::string mappedCharacters(const fs::path& file, std::size_t wanted) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<FT_ULong> characters;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
            if (c > 0x20 && !(c >= 0x7F && c <= 0xA0) && !(c >= 0xD800 && c < 0xE000) && c != 0x3000 &&
                !(c >= 0x2000 && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202F) && c != 0xFEFF)
                characters.push_back(c);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    std::string text;
    if (wanted == 0 || characters.size() <= wanted) {
        for (const FT_ULong c : characters)
            core::appendUtf8(text, std::uint32_t(c));
        return text;
    }
    for (std::size_t i = 0; i < wanted; ++i)
        core::appendUtf8(text, std::uint32_t(characters[i * characters.size() / wanted]));
    return text;
}

// Runs `work` in a forked child and returns what it wrote; "child ended: ..." when it did not finish.
std::string inChild(const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "child ended: no pipe";
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(600);
        const std::string answer = work();
        std::size_t written = 0;
        while (written < answer.size()) {
            const ssize_t n = ::write(pipe[1], answer.data() + written, answer.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended: status " + std::to_string(status);
    return answer;
}

std::string drawnDigest(const std::string& name, const std::string& sample) {
    const auto font = gfx::Font::named(name, kDrawnSize);
    if (!font)
        return "not named";
    gfx::TextAttributes attributes;
    attributes.font = *font;
    const double width = kDrawnSize * (double(kSampleCharacters) + 4);
    gfx::BitmapContext bitmap(int(width), int(kDrawnSize * 3),
                              gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    gfx::TextLayout::draw(gfx::AttributedString(sample, attributes), bitmap.context(),
                          gfx::Rect(0, 0, width, kDrawnSize * 3));
    bitmap.flush();
    const auto hash = core::Sha256::digest(bitmap.data());
    std::string digest;
    char hex[3];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", hash[std::size_t(i)]);
        digest += hex;
    }
    return digest;
}

// The list's files, one a line. A line may name, after a tab, what the file's plain registration draws
// instead: a web font's own sfnt, as the script unpacks it (FreeType's reading of a WOFF file registered
// plainly does not always draw as the sfnt it holds).
std::vector<fs::path> listed(const fs::path& list, std::map<fs::path, fs::path>* plainReferences = nullptr) {
    std::ifstream in(list);
    std::vector<fs::path> files;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        const auto tab = line.find('\t');
        files.emplace_back(line.substr(0, tab));
        if (tab != std::string::npos && plainReferences)
            (*plainReferences)[files.back()] = line.substr(tab + 1);
    }
    return files;
}

std::string tsvField(std::string text) {
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int compare(const std::vector<fs::path>& files, const std::map<fs::path, fs::path>& plainReferences,
            std::FILE* out) {
    const fs::path folder = fs::temp_directory_path() / ("corvane-font-corpus-" + std::to_string(::getpid()));
    std::fprintf(out, "file\tbytes\tplain\tverdict\treason\tidentical\n");
    std::size_t index = 0;
    for (const fs::path& file : files) {
        ++index;
        const std::string sample = mappedCharacters(file, kSampleCharacters);
        // Each registration in a folder of its own, under the file's own name, as a download lands. Pango
        // passes over a file named as a WOFF, which FreeType reads: the plain registration's copy of one
        // is named as an OpenType file, the same bytes drawn as they came.
        const std::string extension = file.extension().string();
        const bool web = extension == ".woff" || extension == ".woff2";
        const auto reference = plainReferences.find(file);
        const auto copyTo = [&](const char* side, bool renamed, const fs::path& from) {
            fs::path name = file.filename();
            if (renamed)
                name += ".otf";
            const fs::path place = folder / (std::to_string(index) + side) / name;
            fs::create_directories(place.parent_path());
            fs::copy_file(from, place, fs::copy_options::overwrite_existing);
            return place;
        };
        const fs::path plainCopy =
            copyTo("-plain", web, reference != plainReferences.end() ? reference->second : file);
        const fs::path checkedCopy = copyTo("-checked", false, file);
        const std::string plain = inChild([&] {
            const auto name = gfx::Font::registerFont(plainCopy);
            return name ? drawnDigest(*name, sample) : std::string("not registered");
        });
        const std::string checked = inChild([&] {
            const auto verdict = gfx::DownloadedFontCheck::admit(checkedCopy);
            if (!verdict.admitted())
                return "refused\t" + verdict.refusal;
            // Registered as the font list registers a download (a WOFF is drawn from memory, whatever its
            // file is named); the verdict above is remembered, so nothing is checked twice.
            const auto name = gfx::Font::registerDownloadedFont(checkedCopy);
            return name ? "admitted\t\t" + drawnDigest(*name, sample)
                        : std::string("admitted\tnot registered\t");
        });
        std::string verdict = checked, reason, digest;
        if (const auto tab = checked.find('\t'); tab != std::string::npos) {
            verdict = checked.substr(0, tab);
            const std::string rest = checked.substr(tab + 1);
            const auto second = rest.find('\t');
            reason = second == std::string::npos ? rest : rest.substr(0, second);
            digest = second == std::string::npos ? std::string() : rest.substr(second + 1);
        }
        const bool drawnPlainly = plain.size() == 24;
        const char* identical =
            verdict != "admitted" || !drawnPlainly ? "-" : (digest == plain ? "yes" : "no");
        std::fprintf(out, "%s\t%llu\t%s\t%s\t%s\t%s\n", file.c_str(),
                     static_cast<unsigned long long>(fs::file_size(file)),
                     drawnPlainly ? "drawn" : tsvField(plain).c_str(), tsvField(verdict).c_str(),
                     tsvField(reason).c_str(), identical);
        std::fflush(out);
        fs::remove_all(folder / (std::to_string(index) + "-plain"));
        fs::remove_all(folder / (std::to_string(index) + "-checked"));
    }
    fs::remove_all(folder);
    return 0;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Registration as before, and one layout of every mapped character at a text layer's size, in a child.
double plainRegistrationAndLayout(const fs::path& file, const std::string& text, const fs::path& folder) {
    const fs::path copy = folder / file.filename();
    fs::create_directories(folder);
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    const auto start = Clock::now();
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
    const double seconds = secondsSince(start);
    fs::remove(copy);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

struct Checked {
    double seconds{0};
    double namesSeconds{0};
    double sanitizerSeconds{0};
    double workerCpuSeconds{0};
    std::string refusal;
};

Checked check(const Bytes& font) {
    Checked checked;
    // The sanitizer by itself first, with no worker starting beside it.
    const auto sanitizing = Clock::now();
    (void)gfx::FontSanitizer::sanitize(font);
    checked.sanitizerSeconds = secondsSince(sanitizing);
    const auto start = Clock::now();
    {
        gfx::FontSanitizer::Running sanitizer(font);
        const auto names = gfx::FontNames::read(font);
        checked.namesSeconds = secondsSince(start);
        if (!names.read()) {
            checked.refusal = names.refusal;
            return checked;
        }
        const gfx::FontTrial::WorkersAhead ahead(
            gfx::FontTrial::glyphAllowance(names.outlineGlyphs, names.pictureGlyphs));
        const auto sanitized = sanitizer.result();
        if (!sanitized.sanitized()) {
            checked.refusal = sanitized.refusal;
            return checked;
        }
        const auto trial = gfx::FontTrial::run(sanitized.font, font);
        checked.workerCpuSeconds = trial.workerCpuSeconds;
        checked.refusal = trial.refusal;
    }
    checked.seconds = secondsSince(start);
    return checked;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const std::size_t below = std::size_t(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

int bench(const std::vector<fs::path>& files, const fs::path& oneGlyph, int runs) {
    const fs::path folder = fs::temp_directory_path() / ("corvane-font-bench-" + std::to_string(::getpid()));
    const Bytes floorFont = bytesOf(oneGlyph);
    const auto floorOnce = [&] {
        double least = 1e9;
        for (int i = 0; i < 5; ++i)
            least = std::min(least, check(floorFont).seconds);
        return least;
    };
    (void)check(floorFont); // a worker ready, as the app has one after its first font
    const double floorBefore = floorOnce();
    std::printf("file\tbytes\tglyphs\tplain_s\tcheck_s\tsanitizer_s\tnames_s\tworker_cpu_s\tms_per_"
                "glyph\tratio\tverdict\n");
    struct Row {
        double plain, check, sanitizer;
        std::uintmax_t bytes;
    };
    std::vector<Row> rows;
    std::vector<std::pair<double, std::string>> perGlyph;
    for (const fs::path& file : files) {
        const Bytes font = bytesOf(file);
        const std::string text = mappedCharacters(file, 0);
        Checked best;
        best.seconds = 1e9;
        double plain = 1e9;
        for (int run = 0; run < runs; ++run) {
            const Checked checked = check(font);
            if (!checked.refusal.empty()) {
                best = checked;
                break;
            }
            if (checked.seconds < best.seconds)
                best.seconds = checked.seconds;
            best.sanitizerSeconds = run == 0 ? checked.sanitizerSeconds
                                             : std::min(best.sanitizerSeconds, checked.sanitizerSeconds);
            best.workerCpuSeconds = run == 0 ? checked.workerCpuSeconds
                                             : std::min(best.workerCpuSeconds, checked.workerCpuSeconds);
            best.namesSeconds =
                run == 0 ? checked.namesSeconds : std::min(best.namesSeconds, checked.namesSeconds);
            const double seconds = plainRegistrationAndLayout(file, text, folder);
            if (seconds >= 0)
                plain = std::min(plain, seconds);
        }
        const auto sanitized = gfx::FontSanitizer::sanitize(font);
        const std::uint64_t glyphs = sanitized.sanitized() ? gfx::FontTrial::mappedGlyphs(sanitized.font) : 0;
        if (!best.refusal.empty() || plain >= 1e9) {
            std::printf("%s\t%zu\t%llu\t\t%.4f\t%.4f\t%.4f\t%.4f\t\t\t%s\n", file.c_str(), font.size(),
                        static_cast<unsigned long long>(glyphs), best.seconds, best.sanitizerSeconds,
                        best.namesSeconds, best.workerCpuSeconds,
                        best.refusal.empty() ? "not registered plainly" : tsvField(best.refusal).c_str());
            continue;
        }
        const double msPerGlyph = glyphs ? 1000 * best.workerCpuSeconds / double(glyphs) : 0;
        std::printf("%s\t%zu\t%llu\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.3f\t%.2f\tpassed\n", file.c_str(),
                    font.size(), static_cast<unsigned long long>(glyphs), plain, best.seconds,
                    best.sanitizerSeconds, best.namesSeconds, best.workerCpuSeconds, msPerGlyph,
                    (best.seconds - floorBefore) / plain);
        std::fflush(stdout);
        rows.push_back({plain, best.seconds, best.sanitizerSeconds, font.size()});
        if (glyphs >= 20)
            perGlyph.emplace_back(msPerGlyph, file.filename().string());
    }
    const double floorAfter = floorOnce();
    const double floor = std::min(floorBefore, floorAfter);
    std::vector<double> ratios, large;
    for (const Row& row : rows) {
        ratios.push_back(std::max(0.0, row.check - floor) / row.plain);
        if (row.bytes > (std::uintmax_t(1) << 20))
            large.push_back(row.check / row.sanitizer);
    }
    std::sort(perGlyph.rbegin(), perGlyph.rend());
    std::printf("\n# floor (one glyph's check) %.4f s before, %.4f s after\n", floorBefore, floorAfter);
    std::printf("# %zu fonts passed: (check - floor) / plain: median %.2f, p90 %.2f, max %.2f\n",
                ratios.size(), quantile(ratios, 0.5), quantile(ratios, 0.9), quantile(ratios, 1.0));
    std::printf("# %zu files over 1 MB: check / sanitizer: median %.2f, max %.2f\n", large.size(),
                quantile(large, 0.5), quantile(large, 1.0));
    for (std::size_t i = 0; i < std::min<std::size_t>(10, perGlyph.size()); ++i)
        std::printf("# costliest a glyph: %.3f ms %s\n", perGlyph[i].first, perGlyph[i].second.c_str());
    fs::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "compare") == 0) {
        std::FILE* out = argc >= 4 ? std::fopen(argv[3], "w") : stdout;
        if (!out)
            return 2;
        std::map<fs::path, fs::path> plainReferences;
        const auto files = listed(argv[2], &plainReferences);
        const int status = compare(files, plainReferences, out);
        if (out != stdout)
            std::fclose(out);
        return status;
    }
    if (argc >= 4 && std::strcmp(argv[1], "bench") == 0) {
        int runs = 3;
        for (int i = 4; i < argc; ++i) {
            if (std::strcmp(argv[i], "--unlimited") == 0)
                gfx::FontTrial::replaceLimitsForTesting(sandbox::Limits{600, 600, std::uint64_t(6) << 30});
            else
                runs = std::max(1, std::atoi(argv[i]));
        }
        return bench(listed(argv[2]), argv[3], runs);
    }
    std::fprintf(stderr,
                 "usage: %s compare LIST [RESULTS] | bench LIST ONE_GLYPH_FONT [RUNS] [--unlimited]\n",
                 argv[0]);
    return 2;
}
