// A downloaded font's names are read as it shipped, in the sandboxed worker, before anything else is done
// with it, and decide what is done: a name that answers already goes no further, a verdict is remembered by
// the font's content. Registering a font changes what later layouts of the process draw with, so every
// registration here happens in a child of its own (testkit::measureCall).
#include "DownloadedFontCheck.h"
#include "FontNames.h"
#include "FontSanitizer.h"
#include "FontTrial.h"
#include "SfntTables.h"

#include <gfx/Font.h>

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/TestFonts.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace gfx;

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path copied(const fs::path& source, const fs::path& folder, const std::string& name) {
    const auto file = folder / name;
    fs::copy_file(source, file, fs::copy_options::overwrite_existing);
    return file;
}

std::string described(const FontNames::Result& names) {
    if (!names.read())
        return names.refusal;
    std::string out;
    for (const FontNames::Face& face : names.faces)
        out += face.postScriptName + " | " + face.family + " | " + face.fullName + " | " + face.style +
               " | " + face.postScriptRecord + (face.ownPostScriptName ? " | own" : " | none") + "\n";
    return out;
}

} // namespace

// The names fontconfig reads from the shipped file, face by face, whatever form it came in; the PostScript
// name record's text as it is, spaces and all.
TEST(FontNames, AreReadFaceByFaceAsTheFontShipped) {
    const struct {
        fs::path file;
        const char* names;
    } rows[] = {
        {testkit::testFont("dejavu-sans.woff2"),
         "DejaVuSans | DejaVu Sans | DejaVu Sans | Book | DejaVuSans | own\n"},
        {testkit::testFont("dejavu-sans.woff"),
         "DejaVuSans | DejaVu Sans | DejaVu Sans | Book | DejaVuSans | own\n"},
        {testkit::testFont("two-faces.ttc"),
         "LiberationSans | Liberation Sans | Liberation Sans | Regular | LiberationSans | own\n"
         "DejaVuSerif | DejaVu Serif | DejaVu Serif | Book | DejaVuSerif | own\n"},
        {testkit::testFont("spaced-name.ttf"),
         "Corvane-Spaced-Icons | Corvane Spaced Icons | Corvane Spaced Icons "
         "Bold | Bold | Corvane Spaced Icons | own\n"},
        // Fontconfig makes a name from the family; the font has none of its own.
        {testkit::testFont("no-postscript-name-1.ttf"),
         "DejaVu-Sans-Mono | DejaVu Sans Mono | DejaVu Sans Mono | Book |  | none\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string());
        EXPECT_EQ(described(FontNames::read(bytesOf(row.file))), row.names);
    }
    const std::string junk = "<html>not a font</html>";
    EXPECT_EQ(
        FontNames::read(std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size())).refusal,
        "FreeType opens no face of it");
}

// With its names come the glyphs its faces map, counted as a trial of the font counts them, over faces drawn
// from outlines and faces of bitmap strikes apart, and no further than the most that tells the trial's
// workers.
TEST(FontNames, CountTheGlyphsTheFacesMapAsTheTrialDoes) {
    const auto woff2 = bytesOf(testkit::testFont("dejavu-sans.woff2"));
    const auto woff2Sanitized = FontSanitizer::sanitize(woff2);
    ASSERT_TRUE(woff2Sanitized.sanitized()) << woff2Sanitized.refusal;
    const auto collection = bytesOf(testkit::testFont("two-faces.ttc"));
    const auto emoji = bytesOf("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    const auto large = bytesOf("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc");
    const struct {
        const char* kind;
        const std::vector<std::uint8_t>& font;
        std::uint64_t outline;
        std::uint64_t picture;
    } rows[] = {
        // Counted in the font as it came, here behind Brotli; the trial counts the sanitizer's sfnt.
        {"woff2", woff2, FontTrial::mappedGlyphs(woff2Sanitized.font), 0},
        {"two faces", collection, FontTrial::mappedGlyphs(collection), 0},
        {"colour strikes", emoji, 0, FontTrial::mappedGlyphs(emoji)},
        // Three faces of 40,000 glyphs and more each.
        {"large collection", large, FontNames::kMaxGlyphsCounted, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_GT(row.outline + row.picture, 0u);
        const FontNames::Result names = FontNames::read(row.font);
        ASSERT_TRUE(names.read()) << names.refusal;
        EXPECT_EQ(names.outlineGlyphs, row.outline);
        EXPECT_EQ(names.pictureGlyphs, row.picture);
    }
    EXPECT_GT(FontTrial::mappedGlyphs(large), 3u * FontNames::kMaxGlyphsCounted);
}

// A font whose PostScript name a pinned font or an earlier download answers to is not tried, and the
// sanitizer started beside its names is stopped, its answer unused (with no sanitizer to run, the check
// would refuse it): its name is returned, and its texts draw in the font that answers.
TEST(DownloadedFontCheck, ANameThatAnswersGoesOnWithWhatAnswersBeforeAnyCheck) {
    const testkit::TemporaryFolder downloads;
    const auto answer = testkit::measureCall(
        {},
        [&] {
            std::string answers;
            const auto woff = copied(testkit::testFont("dejavu-sans.woff"), downloads.path(), "a.woff");
            answers += Font::registerDownloadedFont(woff).value_or("none") + ";";
            FontSanitizer::replaceProgramForTesting("/nonexistent/ots-sanitize");
            const auto woff2 = copied(testkit::testFont("dejavu-sans.woff2"), downloads.path(), "b.woff2");
            const auto inter =
                copied("/usr/share/fonts/opentype/inter/Inter-Regular.otf", downloads.path(), "inter.otf");
            const auto other =
                copied("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", downloads.path(), "serif.ttf");
            for (const auto& file : {woff2, inter, other}) {
                const auto verdict = DownloadedFontCheck::admit(file);
                answers += verdict.admitted() ? verdict.name + (verdict.answered ? " answered" : "")
                                              : verdict.refusal;
                answers += fs::exists(file) ? ";" : " (removed);";
            }
            answers += Font::registerDownloadedFont(woff2).value_or("none");
            return answers;
        },
        testkit::CallLimits{std::uint64_t(2) << 30, 120});
    ASSERT_TRUE(answer.returned) << answer.ending;
    EXPECT_EQ(answer.answer,
              "DejaVuSans;DejaVuSans answered;Inter-Regular answered;the sanitizer could not be "
              "started (removed);DejaVuSans");
}

// A refusal is remembered by the font's content, as a pass is: the same bytes again are refused for the same
// reason, and removed, with nothing read or tried again (with no worker to read names, a font not seen
// before is refused for that).
TEST(DownloadedFontCheck, ARefusalIsRememberedByContent) {
    const testkit::TemporaryFolder downloads;
    const auto answer = testkit::measureCall(
        {},
        [&] {
            std::string answers;
            const auto place = [&](const std::string& name, const std::string& bytes) {
                std::ofstream(downloads.path() / name, std::ios::binary) << bytes;
                return downloads.path() / name;
            };
            const std::string junk = "<html>not a font</html>";
            answers += DownloadedFontCheck::admit(place("first.ttf", junk)).refusal + ";";
            const auto noName =
                copied(testkit::testFont("no-postscript-name-2.ttf"), downloads.path(), "n.ttf");
            answers += DownloadedFontCheck::admit(noName).refusal + ";";
            FontNames::replaceProgramForTesting(sandbox::WorkerPool::Replacement{"/nonexistent/worker", {}});
            const auto again = place("again.ttf", junk);
            const auto refusedAgain = DownloadedFontCheck::admit(again).refusal;
            answers += refusedAgain + (fs::exists(again) ? ";" : " (removed);");
            const auto unnamedAgain = DownloadedFontCheck::admit(noName).refusal;
            answers += unnamedAgain + (fs::exists(noName) ? " (kept);" : ";");
            answers += DownloadedFontCheck::admit(place("new.ttf", junk + " ")).refusal;
            return answers;
        },
        testkit::CallLimits{std::uint64_t(2) << 30, 120});
    ASSERT_TRUE(answer.returned) << answer.ending;
    EXPECT_EQ(answer.answer,
              "FreeType opens no face of it;it has no PostScript name;FreeType opens no face of it "
              "(removed);it has no PostScript name (kept);the worker that reads its names could "
              "not be started");
}

// Each face of a collection is sanitized by itself and keeps its own tables; faces that share a table share
// it in the rewritten collection too.
TEST(DownloadedFontCheck, ACollectionIsSanitizedFaceByFace) {
    const testkit::TemporaryFolder downloads;
    const auto file = copied(testkit::testFont("two-faces.ttc"), downloads.path(), "two-faces.ttc");
    const auto verdict = DownloadedFontCheck::admit(file);
    ASSERT_TRUE(verdict.admitted()) << verdict.refusal;
    EXPECT_EQ(verdict.name, "LiberationSans");
    EXPECT_EQ(described(FontNames::read(bytesOf(file))),
              "LiberationSans | Liberation Sans | Liberation Sans | Regular | LiberationSans | own\n"
              "DejaVuSerif | DejaVu Serif | DejaVu Serif | Book | DejaVuSerif | own\n");
    // A collection of one face is a font of that face once sanitized.
    const auto alone = copied(testkit::testFont("one-face.ttc"), downloads.path(), "one-face.ttc");
    const auto aloneVerdict = DownloadedFontCheck::admit(alone);
    EXPECT_EQ(aloneVerdict.refusal, "");
    EXPECT_EQ(aloneVerdict.name, "DejaVuSans");
    EXPECT_EQ(described(FontNames::read(bytesOf(alone))),
              "DejaVuSans | DejaVu Sans | DejaVu Sans | Book | DejaVuSans | own\n");
    // The same face twice is one face's tables, stored once.
    const auto face = FontSanitizer::sanitize(bytesOf("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    ASSERT_TRUE(face.sanitized());
    const auto tables =
        sfnt::faceOf(std::string_view(reinterpret_cast<const char*>(face.font.data()), face.font.size()));
    ASSERT_TRUE(tables);
    const std::string twice = sfnt::assembled({*tables, *tables});
    EXPECT_LT(twice.size(), face.font.size() + 1024);
    const auto twiceNames =
        FontNames::read(std::span(reinterpret_cast<const std::uint8_t*>(twice.data()), twice.size()));
    EXPECT_EQ(described(twiceNames),
              "DejaVuSerif | DejaVu Serif | DejaVu Serif | Book | DejaVuSerif | own\n"
              "DejaVuSerif | DejaVu Serif | DejaVu Serif | Book | DejaVuSerif | own\n");
    EXPECT_TRUE(FontTrial::run(std::span(reinterpret_cast<const std::uint8_t*>(twice.data()), twice.size()))
                    .passed());
}
