// Downloaded fonts are sanitized in a process of their own and tried in the sandboxed worker before the app
// registers them. Registering a font changes what later layouts of the process draw with, so every
// registration here happens in a child of its own (testkit::measureCall).
#include "DownloadedFontCheck.h"
#include "FontSanitizer.h"
#include "FontTrial.h"

#include <core/Sha256.h>
#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>
#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/UserNamespaces.h>

#include <gtest/gtest.h>

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace gfx;

namespace {

const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string textOf(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

bool kernelHasLandlock() {
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

// The pixels of a line of text in the font registered as `name`, filled, then with the outline and bold
// stroke, at a text layer's size and at the largest an export draws: a digest of them.
std::string drawingDigest(const std::string& name, const std::string& sample) {
    std::string digest;
    for (const double size : {FontTrial::kLayerSize, FontTrial::kLargestSize}) {
        for (const double stroke : {0.0, -8.0}) {
            const auto font = Font::named(name, size);
            if (!font)
                return "not named";
            TextAttributes attributes;
            attributes.font = *font;
            attributes.strokeWidth = stroke;
            BitmapContext bitmap(int(size * 12), int(size * 2),
                                 BitmapContext::ByteLayout::BGRAPremultipliedFirst);
            TextLayout::draw(AttributedString(sample, attributes), bitmap.context(),
                             Rect(0, 0, size * 12, size * 2));
            bitmap.flush();
            const auto hash = core::Sha256::digest(bitmap.data());
            char hex[3];
            for (int i = 0; i < 8; ++i) {
                std::snprintf(hex, sizeof hex, "%02x", hash[std::size_t(i)]);
                digest += hex;
            }
            digest += ' ';
        }
    }
    return digest;
}

// The hostile fonts, written once for the program by the generator beside the tests.
const std::filesystem::path& hostileFonts() {
    static testkit::TemporaryFolder folder;
    static const bool written = [] {
        const std::string script = std::string(GFX_TEST_FIXTURES) + "/../support/make_trial_fonts.py";
        const std::string command = "/usr/bin/python3 '" + script + "' '" + folder.path().string() + "'";
        return std::system(command.c_str()) == 0;
    }();
    EXPECT_TRUE(written) << "python3-fonttools is a test dependency";
    return folder.path();
}

} // namespace

TEST(FontSanitizer, RewritesAnOrdinaryFontConfinedAsTheKernelAllows) {
    ASSERT_TRUE(std::filesystem::exists(FontSanitizer::program()))
        << "opentype-sanitizer is a test dependency";
    const FontSanitizer::Result result = FontSanitizer::sanitize(bytesOf(kDejaVu));
    ASSERT_TRUE(result.sanitized()) << result.refusal;
    EXPECT_GT(result.font.size(), 100'000u);
    EXPECT_TRUE(result.held & FontSanitizer::NoNewPrivileges);
    EXPECT_TRUE(result.held & FontSanitizer::Filter);
    const auto refusal = testkit::userNamespacesRefusal();
    EXPECT_EQ(bool(result.held & FontSanitizer::Namespaces), !refusal) << refusal.value_or("");
    EXPECT_EQ(bool(result.held & FontSanitizer::ProcessNamespace), !refusal) << refusal.value_or("");
    EXPECT_EQ(bool(result.held & FontSanitizer::Landlock), kernelHasLandlock());
    std::printf("[confinement] namespaces %s, Landlock %s\n",
                result.held & FontSanitizer::Namespaces ? "held" : "not held",
                result.held & FontSanitizer::Landlock ? "held" : "not held");
}

TEST(FontSanitizer, RefusesWhatIsNoFontAndWhatItCannotRun) {
    const std::string text = "not a font at all, only words";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(FontSanitizer::sanitize(bytes).refusal, "the sanitizer refused it");
    EXPECT_EQ(FontSanitizer::sanitize({}).refusal, "the file is empty or too large");
    const auto program = FontSanitizer::program();
    FontSanitizer::replaceProgramForTesting("/nonexistent/ots-sanitize");
    EXPECT_EQ(FontSanitizer::sanitize(bytesOf(kDejaVu)).refusal, "the sanitizer could not be started");
    FontSanitizer::replaceProgramForTesting(program);
}

// The jail's stand-in in the sanitizer's place reports, where the sanitizer would write the font, what the
// sanitizer's process sees of the app: its environment, its descriptors, its limits and the files outside.
TEST(FontSanitizer, ItsProcessHoldsNothingOfTheApps) {
    const auto program = FontSanitizer::program();
    FontSanitizer::replaceProgramForTesting(sandbox::WorkerPool::workerProgram().parent_path() /
                                            "jailed_stand_in");
    ::setenv("CORVANE_SENTINEL", "visible", 1);
    const std::string request = "report";
    const auto result = FontSanitizer::sanitize(
        std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
    FontSanitizer::replaceProgramForTesting(program);
    ::unsetenv("CORVANE_SENTINEL");
    ASSERT_TRUE(result.sanitized()) << result.refusal;
    const std::string seen = textOf(result.font);
    // No variable at all, no descriptor but the standard streams, no core file, the address space asked, one
    // process.
    EXPECT_TRUE(seen.starts_with("0\n")) << seen;
    EXPECT_EQ(seen.find("open"), std::string::npos) << seen;
    const std::uint64_t kibibytes =
        (FontSanitizer::kBaseAddressSpace + FontSanitizer::kAddressSpacePerByte * request.size()) / 1024;
    EXPECT_NE(seen.find("\n0\n" + std::to_string(kibibytes) + "\n1\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("read-outside") == std::string::npos, kernelHasLandlock()) << seen;
}

TEST(FontTrial, CountsTheGlyphsItsLimitsFollow) {
    const auto font = bytesOf(kDejaVu);
    const auto glyphs = FontTrial::glyphCount(font);
    ASSERT_TRUE(glyphs);
    EXPECT_GT(*glyphs, 5000u);
    // The glyphs its character map reaches, fewer than it has (some are reached only by substitution).
    const std::uint64_t mapped = FontTrial::mappedGlyphs(font);
    EXPECT_GT(mapped, 5000u);
    EXPECT_LT(mapped, *glyphs);
    EXPECT_DOUBLE_EQ(FontTrial::limitsFor(font).cpuSeconds,
                     (FontTrial::kBaseCpuSeconds + FontTrial::kCpuSecondsPerGlyph * double(mapped)) *
                         FontTrial::kSanitizerSlowdown);
    // A face of bitmap strikes is allowed more a glyph.
    const auto emoji = bytesOf(hostileFonts() / "emoji-cbdt.ttf");
    EXPECT_DOUBLE_EQ(FontTrial::limitsFor(emoji).cpuSeconds,
                     (FontTrial::kBaseCpuSeconds +
                      FontTrial::kCpuSecondsPerPictureGlyph * double(FontTrial::mappedGlyphs(emoji))) *
                         FontTrial::kSanitizerSlowdown);
    // A collection counts each face's glyphs.
    EXPECT_GT(FontTrial::mappedGlyphs(bytesOf("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")), 2 * 20000u);
    const std::vector<std::uint8_t> truncated(font.begin(), font.begin() + 40);
    EXPECT_FALSE(FontTrial::glyphCount(truncated));
    EXPECT_EQ(FontTrial::run(truncated).refusal, "it is not laid out as a font");
}

// A worker that fails in any way refuses the font, with the reason (the sandbox's stand-in fails on purpose).
TEST(FontTrial, AWorkerThatFailsRefusesTheFont) {
    const struct {
        const char* mode;
        const char* refusal;
    } rows[] = {
        {"crash", "its trial ended unexpectedly"},
        {"exit", "its trial ended unexpectedly"},
        {"loop", "its trial took too long"},
        {"hang", "its trial took too long"},
        {"allocate", "its trial needed too much memory"},
        {"unconfined", "its trial ended unexpectedly"},
    };
    const auto standIn = sandbox::WorkerPool::workerProgram().parent_path() / "worker_stand_in";
    // A font tried in one worker, so that each failure is the only one; and one tried in several, whose
    // every worker fails alike.
    const auto font = bytesOf("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
    const auto large = bytesOf(kDejaVu);
    // Memory that runs out well within the second of CPU: the kernel's first touch of a page costs up to
    // 1.6 s a gigabyte on a virtual machine, and half a gigabyte came near the second.
    FontTrial::replaceLimitsForTesting(sandbox::Limits{1, 5, std::uint64_t(256) << 20});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        FontTrial::replaceProgramForTesting(sandbox::WorkerPool::Replacement{standIn, {row.mode}});
        const FontTrial::Result trial = FontTrial::run(font);
        EXPECT_EQ(trial.refusal, row.refusal);
        EXPECT_EQ(trial.shares, 1u);
        if (row.mode == std::string_view("crash") || row.mode == std::string_view("loop")) {
            const FontTrial::Result shared = FontTrial::run(large);
            EXPECT_EQ(shared.refusal, row.refusal);
            EXPECT_GT(shared.shares, 1u);
        }
    }
    FontTrial::replaceProgramForTesting(std::nullopt);
    FontTrial::replaceLimitsForTesting(std::nullopt);
}

struct HostileFontRow {
    const char* file;
    const char* finding;
    // "admitted" (the sanitizer took out what cost), or what the refusal says.
    const char* verdict;
};

// Each font is checked as a downloaded one in a child of its own; one that is admitted is then registered
// and drawn as a text layer and an export would, and that too stays cheap.
TEST(FontTrial, HostileFontsAreRefusedOrDisarmed) {
    const HostileFontRow rows[] = {
        {"composites.ttf", "composite glyphs naming the next level twice, 40 levels",
         "the sanitizer refused it"},
        {"sbix.ttf", "an sbix strike of a 16,384² PNG", "needed too much memory"},
        {"colr.ttf", "COLR v0 with 65,535 layers a glyph", "admitted"},
        {"cff.otf", "62 CFF glyphs of 5.4 M subroutine calls each", "took too long"},
        {"names.ttf", "5,400 name records naming one 64 KB string", "its name records hold too much text"},
        {"chain.ttf", "1,800 chain-context rules of 49 coverages each", "the sanitizer refused it"},
        {"multiple.ttf", "'f' substituted by 65,535 glyphs", "the sanitizer refused it"},
        {"collection.ttc", "an ordinary face, then the sbix face, in one collection",
         "needed too much memory"},
    };
    const auto& folder = hostileFonts();
    const testkit::TemporaryFolder downloads;
    // What a process's first downloaded font sets up (the worker and its exchange area, fontconfig and
    // Pango's tables) is not a row's: each child checks, registers and draws an ordinary font first (one
    // with a PostScript name: the sanitizer names every font without one "OTS-derived-font", and a second
    // font of a name already registered is not).
    const auto ordinary = downloads.path() / "ordinary.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", ordinary);
    const auto warmUp = [&] {
        if (DownloadedFontCheck::admit(ordinary).admitted())
            if (const auto name = Font::registerFont(ordinary))
                (void)drawingDigest(*name, "AaBbf");
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto source = folder / row.file;
        ASSERT_TRUE(std::filesystem::exists(source));
        const auto file = downloads.path() / row.file;
        std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
        const double trialLimit = FontTrial::limitsFor(bytesOf(file)).cpuSeconds;
        testkit::CallLimits limits;
        // The worker's own address-space limit is what bounds the trial; the child's must leave it room.
        limits.addressSpace = 8ull << 30;
        limits.wallSeconds = 600;
        const testkit::CallCost cost = testkit::measureCall(
            warmUp,
            [&] {
                const auto verdict = DownloadedFontCheck::admit(file);
                if (!verdict.admitted())
                    return verdict.refusal + (std::filesystem::exists(file) ? " (kept)" : "");
                const auto name = Font::registerFont(file);
                if (!name)
                    return std::string("admitted, not registered");
                (void)drawingDigest(*name, "AaBbf");
                return std::string("admitted");
            },
            limits);
        std::printf("[trial] %-16s | %-50s | %s | %s\n", row.file, row.finding, cost.answer.c_str(),
                    cost.figures().c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        // The sanitizer runs charstrings too: which of the two reaches its limit first depends on the
        // machine.
        EXPECT_EQ(cost.answer.find("(kept)"), std::string::npos) << "a refused font is removed";
        if (std::string(row.verdict) == "admitted")
            EXPECT_EQ(cost.answer, row.verdict);
        else
            EXPECT_NE(cost.answer.find(row.verdict), std::string::npos) << cost.answer;
        // Everything the check spends, the sanitizer's and the worker's processes included, is within their
        // limits (the sanitizer's for each of a collection's two faces), with a few seconds for the rest.
        EXPECT_LE(cost.cpuSeconds,
                  2.0 * double(FontSanitizer::cpuSecondsFor(std::filesystem::file_size(source))) +
                      trialLimit + 5);
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(std::uint64_t(96) << 20));
    }
}

// Debian's ordinary fonts pass, and draw as they drew when they were registered as they came.
TEST(FontTrial, OrdinaryFontsPassAndDrawAsBefore) {
    const std::filesystem::path fonts[] = {
        kDejaVu,
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
        "/usr/share/fonts/opentype/inter/InterDisplay-Bold.otf",
        "/usr/share/fonts/truetype/inter-vf/InterDisplay-italic.var.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    };
    const std::string sample = "Hamburgefonstiv 0123 fi ffl";
    const testkit::TemporaryFolder downloads;
    for (const auto& source : fonts) {
        SCOPED_TRACE(source.string());
        ASSERT_TRUE(std::filesystem::exists(source)) << "a test dependency";
        const auto asBefore = downloads.path() / ("before-" + source.filename().string());
        const auto downloaded = downloads.path() / source.filename();
        std::filesystem::copy_file(source, asBefore, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(source, downloaded, std::filesystem::copy_options::overwrite_existing);
        testkit::CallLimits limits;
        limits.addressSpace = 8ull << 30;
        const testkit::CallCost before = testkit::measureCall(
            {},
            [&] {
                const auto name = Font::registerFont(asBefore);
                return name ? drawingDigest(*name, sample) : std::string("not registered");
            },
            limits);
        const testkit::CallCost after = testkit::measureCall(
            {},
            [&] {
                const auto name = Font::registerDownloadedFont(downloaded);
                return name ? drawingDigest(*name, sample) : std::string("not registered");
            },
            limits);
        std::printf("[ordinary] %-28s | %s\n", source.filename().c_str(), after.figures().c_str());
        ASSERT_TRUE(before.returned && after.returned) << before.ending << after.ending;
        EXPECT_NE(before.answer, "not registered");
        EXPECT_EQ(after.answer, before.answer);
    }
}

// Noto Sans CJK, a collection of ten faces over one outline table, passes too; the system's copy already
// answers to its names, so it is only tried, not registered. Its faces share their drawing: the trial draws
// each glyph once, not once a face (ten times the work, near the clock's limit on a busy machine).
TEST(FontTrial, ACollectionOfFacesSharingTheirOutlinesPasses) {
    const std::filesystem::path source = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    ASSERT_TRUE(std::filesystem::exists(source)) << "a test dependency (scripts/packages.txt)";
    const auto sanitized = FontSanitizer::sanitize(bytesOf(source));
    ASSERT_TRUE(sanitized.sanitized()) << sanitized.refusal;
    const auto glyphs = FontTrial::glyphCount(sanitized.font);
    ASSERT_TRUE(glyphs);
    const testkit::CallCost trial = testkit::measureCall(
        {}, [&] { return FontTrial::run(sanitized.font).refusal; },
        testkit::CallLimits{std::uint64_t(2) << 30, 600});
    std::printf("[collection] %s, %llu glyphs | %s\n", source.filename().c_str(),
                static_cast<unsigned long long>(*glyphs), trial.figures().c_str());
    ASSERT_TRUE(trial.returned) << trial.ending;
    EXPECT_EQ(trial.answer, "");
}

// The workers a large font's trial takes start before it (while the font is sanitized) and wait idle; the
// trial takes every one of them, and those left when no trial comes end with what started them.
TEST(FontTrial, TheWorkersOfALargeFontsTrialStartAheadOfIt) {
    const auto font = bytesOf(kDejaVu);
    const auto sanitized = FontSanitizer::sanitize(font);
    ASSERT_TRUE(sanitized.sanitized()) << sanitized.refusal;
    const double allowance = FontTrial::glyphAllowance(sanitized.font);
    const std::size_t workers = FontTrial::workersFor(allowance);
    if (workers < 2)
        GTEST_SKIP() << "one core: a trial takes one worker";
    // The one kept for the first share, and one for each other share taken at once.
    const auto startedAhead = [&] {
        for (int i = 0; i < 6000 && FontTrial::idleWorkersForTesting().size() < workers; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FontTrial::idleWorkersForTesting();
    };
    const auto alive = [](pid_t pid) { return ::kill(pid, 0) == 0; };
    {
        const FontTrial::WorkersAhead ahead(allowance);
        const std::vector<pid_t> idle = startedAhead();
        ASSERT_EQ(idle.size(), workers);
        const FontTrial::Result trial = FontTrial::run(sanitized.font, font);
        EXPECT_TRUE(trial.passed()) << trial.refusal;
        EXPECT_GE(trial.shares, workers);
        // Only the first share's worker is idle again, kept for the next font; the others were taken, and
        // ended after the trial.
        const std::vector<pid_t> after = FontTrial::idleWorkersForTesting();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NE(std::find(idle.begin(), idle.end(), after.front()), idle.end());
        for (const pid_t pid : idle)
            EXPECT_TRUE(pid == after.front() || !alive(pid)) << pid;
    }
    std::vector<pid_t> left;
    {
        const FontTrial::WorkersAhead ahead(allowance);
        left = startedAhead();
        ASSERT_EQ(left.size(), workers);
    }
    const std::vector<pid_t> kept = FontTrial::idleWorkersForTesting();
    ASSERT_EQ(kept.size(), 1u);
    for (const pid_t pid : left)
        EXPECT_TRUE(pid == kept.front() || !alive(pid)) << pid;
}

// A font that passed is not tried again: its content is remembered, and the file holds the sanitized font.
TEST(FontTrial, APassedFontIsTriedOnce) {
    const testkit::TemporaryFolder downloads;
    const auto file = downloads.path() / "DejaVuSans.ttf";
    std::filesystem::copy_file(kDejaVu, file);
    ASSERT_TRUE(DownloadedFontCheck::admit(file).admitted());
    const auto sanitized = bytesOf(file);
    EXPECT_EQ(textOf(sanitized), textOf(FontSanitizer::sanitize(bytesOf(kDejaVu)).font));
    // With no worker to try it, only a font tried before is admitted.
    FontTrial::replaceProgramForTesting(sandbox::WorkerPool::Replacement{"/nonexistent/worker", {}});
    EXPECT_TRUE(DownloadedFontCheck::admit(file).admitted());
    const auto other = downloads.path() / "NotoSans-Regular.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", other);
    EXPECT_EQ(DownloadedFontCheck::admit(other).refusal, "the trial's worker could not be started");
    EXPECT_FALSE(std::filesystem::exists(other));
    FontTrial::replaceProgramForTesting(std::nullopt);
}

struct KeptDrawingRow {
    const char* kind;
    std::filesystem::path file;
    const char* sample;
    // Empty when the font must pass and draw as it came; else what its refusal says.
    const char* refusal;
};

// What the sanitizer drops changes nothing drawn: each font is checked as a download and drawn, and drawn
// after a plain registration of the same file, each in a child of its own. A font that would draw nothing
// once sanitized is refused with that reason.
TEST(FontTrial, WhatTheSanitizerDropsDrawsAsTheFontCame) {
    const auto& made = hostileFonts();
    const KeptDrawingRow rows[] = {
        // Its 'kern' table, one subtable of 18,694 pairs, is dropped by the sanitizer: "AV", "AW", "To"
        // set wider without it.
        {"Open Sans, kerned by 'kern' alone", "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
         "AVAWTo Wa Ty", ""},
        {"CBDT colour bitmaps under a name of its own", made / "emoji-cbdt.ttf",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x82\xE2\x9D\xA4\xF0\x9F\x9A\x80", ""},
        {"sbix colour bitmaps, no outlines", made / "sbix-discs.ttf", "ABCD DCBA", ""},
        {"bitmap strikes only (EBDT), dropped by the sanitizer",
         "/usr/share/fonts/truetype/unifont/unifont_sample.ttf", "Unifont",
         "its glyphs are bitmaps only, which the sanitizer drops: it would draw nothing"},
    };
    const testkit::TemporaryFolder downloads;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(std::filesystem::exists(row.file)) << row.file << ": a test dependency";
        const auto plain = downloads.path() / ("plain-" + row.file.filename().string());
        const auto downloaded = downloads.path() / row.file.filename();
        std::filesystem::copy_file(row.file, plain, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(row.file, downloaded, std::filesystem::copy_options::overwrite_existing);
        testkit::CallLimits limits;
        limits.addressSpace = 8ull << 30;
        const testkit::CallCost before = testkit::measureCall(
            {},
            [&] {
                const auto name = Font::registerFont(plain);
                return name ? drawingDigest(*name, row.sample) : std::string("not registered");
            },
            limits);
        const testkit::CallCost after = testkit::measureCall(
            {},
            [&] {
                const auto verdict = DownloadedFontCheck::admit(downloaded);
                if (!verdict.admitted())
                    return "refused: " + verdict.refusal;
                const auto name = Font::registerFont(downloaded);
                return name ? drawingDigest(*name, row.sample) : std::string("not registered");
            },
            limits);
        std::printf("[kept] %-48s | %s | %s\n", row.kind, after.answer.c_str(), after.figures().c_str());
        ASSERT_TRUE(before.returned && after.returned) << before.ending << after.ending;
        ASSERT_NE(before.answer, "not registered");
        ASSERT_NE(before.answer.find(' '), std::string::npos) << before.answer;
        if (*row.refusal == '\0')
            EXPECT_EQ(after.answer, before.answer);
        else
            EXPECT_EQ(after.answer, std::string("refused: ") + row.refusal);
    }
}

// The kerning carried over is the original's, pair for pair, in subtables whose lengths fit; and the font
// it goes into keeps every other table as the sanitizer wrote it.
TEST(FontTrial, CarriesOverKerningTheSanitizerDropped) {
    const auto original = bytesOf("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
    ASSERT_FALSE(original.empty()) << "fonts-open-sans is a test dependency";
    const auto sanitized = FontSanitizer::sanitize(original);
    ASSERT_TRUE(sanitized.sanitized()) << sanitized.refusal;
    const FontTrial::Result trial = FontTrial::run(sanitized.font, original);
    ASSERT_TRUE(trial.passed()) << trial.refusal;
    ASSERT_FALSE(trial.font.empty()) << "nothing was carried over";
    // 18,694 pairs: two subtables of at most 10,920 pairs, 6 bytes a pair and 14 a subtable's header.
    EXPECT_EQ(trial.font.size(), sanitized.font.size() + 16 + ((4 + 2 * 14 + 6 * 18694 + 3) & ~3u));
    // Without the original, or from a font whose sanitized form kept its kerning, nothing is carried.
    EXPECT_TRUE(FontTrial::run(sanitized.font).font.empty());
    const auto dejaVu = bytesOf(kDejaVu);
    const FontTrial::Result dejaVuTrial = FontTrial::run(FontSanitizer::sanitize(dejaVu).font, dejaVu);
    EXPECT_TRUE(dejaVuTrial.passed()) << dejaVuTrial.refusal;
    EXPECT_TRUE(dejaVuTrial.font.empty());
    // Its 5,900 mapped glyphs are cut into shares, four a worker at most, each with its share's allowance.
    EXPECT_GT(dejaVuTrial.shares, 1u);
    EXPECT_LE(dejaVuTrial.shares, 4 * std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(FontTrial::run(sanitized.font, original).shares, 1u);
    // The font admitted holds it: the file is what the trial passed.
    const testkit::TemporaryFolder downloads;
    const auto file = downloads.path() / "OpenSans-Regular.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", file);
    ASSERT_TRUE(DownloadedFontCheck::admit(file).admitted());
    EXPECT_EQ(textOf(bytesOf(file)), textOf(trial.font));
}

struct CostlyGlyphsRow {
    const char* file;
    const char* finding;
};

// Small fonts whose few glyphs cost what a large font's thousands do run out of the CPU their glyphs are
// allowed: the trial, the worker's CPU counted, ends within a second. (The sanitizer, which runs CFF
// charstrings too and takes seconds over the second font by itself, is not this row's.)
TEST(FontTrial, SmallFontsOfCostlyGlyphsRunOutOfTheirAllowance) {
    const CostlyGlyphsRow rows[] = {
        {"fan-out.ttf", "52 composites of 31,744 saw points each, from 3 KB"},
        {"cff.otf", "62 CFF glyphs of 5.4 M subroutine calls each, from 3 KB"},
    };
    const auto& folder = hostileFonts();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const auto original = bytesOf(folder / row.file);
        ASSERT_FALSE(original.empty());
        // The fonts are well formed as they are written, and the trial takes them so.
        const testkit::CallCost cost = testkit::measureCall(
            [&] {
                // A worker started, as the app has one after its first font.
                (void)FontTrial::run(FontSanitizer::sanitize(bytesOf(kDejaVu)).font);
            },
            [&] { return FontTrial::run(original).refusal; },
            testkit::CallLimits{std::uint64_t(2) << 30, 300});
        std::printf("[allowance] %-12s | %-56s | %s | %s\n", row.file, row.finding, cost.answer.c_str(),
                    cost.figures().c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, "its trial took too long");
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.cpuSeconds, 1.0);
        }
    }
}
