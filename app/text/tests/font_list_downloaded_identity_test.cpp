// A downloaded font keeps the identity it shipped with, whatever form it came in: registered through the
// font list (FontListView::registerFont on the file under the documents folder) or as a template registers
// its fonts (the downloaded file handed to gfx::Font::registerDownloadedFont), each face is found by the
// PostScript, family and full names fontconfig reads from the shipped file, and a text layer naming its
// PostScript name (a text model's fontName, a template text's font) draws the very pixels it draws when the
// same font is registered as it is. The fonts are Debian's, or built from them by the build
// (platform/testing/fonts/identity_fonts.py). A registration changes what every later text of the process
// may draw with, so each drawing runs in a child process of its own (testkit::measureCall).
#include <text/Font/FontListView.h>
#include <text/Render/TextRenderData.h>

#include <materials/Managers/MaterialDownloader.h>

#include <gfx/AttributedString.h>
#include <gfx/BitmapContext.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <core/FileManager.h>
#include <core/Hex.h>
#include <core/Sha256.h>

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/TestFonts.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace text {
namespace {

namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// A face's names as fontconfig reads them from the shipped file.
struct FaceNames {
    const char* postScript;
    const char* family;
    const char* full;
};

struct Row {
    const char* kind;
    // The file as it is downloaded, and where the font list keeps it.
    fs::path download;
    const char* packageURL;
    // The same font as a file registered as it is: the drawing it must give. None for a font that must not
    // register.
    std::optional<fs::path> plain;
    std::vector<FaceNames> faces;
    const char* sample;
};

enum class Path { FontList, Template };

// The SHA-256 of a text layer's pixels, at 40 points, in the font a text model names.
std::string layerDigest(const std::string& fontName, const std::string& sample) {
    TextModel model;
    model.title = sample;
    model.fontName = fontName;
    model.fontSize = 40;
    model.text.color.hexs = {"#202020"};
    const TextRenderData data(model, 1);
    const gfx::TextLayout layout(gfx::AttributedString(data.title, data.attributes));
    gfx::BitmapContext bitmap(720, 80, gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
    data.draw(bitmap.context(), false, {0, 0, 720, 80}, 1, 0, 1, layout);
    bitmap.flush();
    const auto pixels = bitmap.data();
    return core::hex::encode(core::Sha256::digest(std::span<const std::uint8_t>(pixels)));
}

// What a registration under `name` gives: each face by its three names (the PostScript name each finds), and
// the drawing of a text naming its PostScript name.
std::string facesAsRegistered(const std::optional<std::string>& name, const Row& row) {
    if (!name)
        return "not registered";
    std::string answer = "registered as " + *name;
    for (const FaceNames& face : row.faces) {
        answer += "\n" + std::string(face.postScript) + ":";
        for (const char* lookup : {face.postScript, face.family, face.full}) {
            const auto font = gfx::Font::named(lookup, 40);
            answer += " " + std::string(lookup) + " → " + (font ? font->postScriptName() : "nothing") + ";";
        }
        answer += " " + layerDigest(face.postScript, row.sample);
    }
    return answer;
}

std::string registeredPlainly(const Row& row) {
    return facesAsRegistered(gfx::Font::registerFont(*row.plain), row);
}

// The font file placed where the font list keeps a downloaded `packageURL`: that file.
std::optional<fs::path> placed(const fs::path& font, const std::string& packageURL) {
    const auto file = materials::MaterialDownloader::localFileURL(packageURL);
    auto bytes = core::FileManager::readFile(font);
    if (!file || !bytes || !core::FileManager::createDirectory(file->parent_path()) ||
        !core::FileManager::writeAtomically(*file, *bytes))
        return std::nullopt;
    return file;
}

std::string registeredAsDownloaded(const Row& row, Path path) {
    const auto file = placed(row.download, row.packageURL);
    if (!file)
        return "the download could not be placed";
    const auto name = path == Path::FontList ? FontListView::registerFont(std::string(row.packageURL))
                                             : gfx::Font::registerDownloadedFont(*file);
    std::string answer = facesAsRegistered(name, row);
    if (!fs::exists(*file))
        answer += " (removed)";
    return answer;
}

TEST(FontListDownloadedIdentity, EachFaceAnswersToItsShippedNamesAndDrawsAsShipped) {
    const fs::path dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const fs::path interDisplay = "/usr/share/fonts/truetype/inter-vf/InterDisplay-roman.var.ttf";
    const char* latin = "Hamburgefonstiv 0123 AVAWTo";
    const std::vector<Row> rows{
        {"a WOFF",
         testkit::testFont("dejavu-sans.woff"),
         "fonts/dejavu-sans.woff",
         dejaVu,
         {{"DejaVuSans", "DejaVu Sans", "DejaVu Sans"}},
         latin},
        {"a WOFF2",
         testkit::testFont("dejavu-sans.woff2"),
         "fonts/dejavu-sans.woff2",
         dejaVu,
         {{"DejaVuSans", "DejaVu Sans", "DejaVu Sans"}},
         latin},
        {"a collection of two faces",
         testkit::testFont("two-faces.ttc"),
         "fonts/two-faces.ttc",
         testkit::testFont("two-faces.ttc"),
         {{"LiberationSans", "Liberation Sans", "Liberation Sans"},
          {"DejaVuSerif", "DejaVu Serif", "DejaVu Serif"}},
         latin},
        // Its PostScript name record, "Inter Display", has a space: the name fontconfig reads is made from
        // its family, and a text naming it draws the default instance.
        {"a variable font",
         interDisplay,
         "fonts/InterDisplay-roman.var.ttf",
         interDisplay,
         {{"Inter-Display", "Inter Display", "Inter Display"}},
         latin},
        {"a PostScript name with spaces",
         testkit::testFont("spaced-name.ttf"),
         "fonts/spaced-name.ttf",
         testkit::testFont("spaced-name.ttf"),
         {{"Corvane-Spaced-Icons", "Corvane Spaced Icons", "Corvane Spaced Icons Bold"}},
         latin},
        {"no PostScript name",
         testkit::testFont("no-postscript-name-1.ttf"),
         "fonts/no-postscript-name-1.ttf",
         std::nullopt,
         {},
         latin},
        {"no PostScript name either",
         testkit::testFont("no-postscript-name-2.ttf"),
         "fonts/no-postscript-name-2.ttf",
         std::nullopt,
         {},
         latin},
    };
    const testkit::CallLimits limits{std::uint64_t(2) << 30, 300};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_TRUE(fs::exists(row.download)) << row.download << ": a test dependency (scripts/packages.txt)";
        std::string expected = "not registered";
        if (row.plain) {
            const auto plain = testkit::measureCall(
                {}, [&] { return registeredPlainly(row); }, limits);
            ASSERT_TRUE(plain.returned) << plain.ending;
            expected = plain.answer;
            ASSERT_EQ(expected.find("nothing"), std::string::npos) << expected;
            ASSERT_EQ(expected.find("registered as " + std::string(row.faces.front().postScript)), 0u)
                << expected;
        }
        for (const Path path : {Path::FontList, Path::Template}) {
            SCOPED_TRACE(path == Path::FontList ? "the font list's path" : "a template's path");
            const auto downloaded = testkit::measureCall(
                {}, [&] { return registeredAsDownloaded(row, path); }, limits);
            std::printf("[identity] %-30s %-9s %s\n", row.kind, path == Path::FontList ? "list" : "template",
                        downloaded.figures().c_str());
            ASSERT_TRUE(downloaded.returned) << downloaded.ending;
            EXPECT_EQ(downloaded.answer, expected);
        }
    }
}

// Fonts without a PostScript name of their own are not registered, one after the other in one run: neither
// takes a name the sanitizer made up, so neither is found by one, and the second is not refused for a name
// the first took.
TEST(FontListDownloadedIdentity, TwoFontsWithoutAPostScriptNameRegisterNeither) {
    const auto answer = testkit::measureCall(
        {},
        [] {
            std::string answers;
            for (const char* file : {"no-postscript-name-1.ttf", "no-postscript-name-2.ttf"}) {
                const std::string packageURL = std::string("fonts/") + file;
                if (!placed(testkit::testFont(file), packageURL))
                    return std::string("the download could not be placed");
                const auto name = FontListView::registerFont(packageURL);
                answers += name ? *name + ";" : "none;";
            }
            answers +=
                gfx::Font::named("OTS-derived-font", 20) ? " made-up name found" : " made-up name unknown";
            return answers;
        },
        testkit::CallLimits{std::uint64_t(2) << 30, 120});
    ASSERT_TRUE(answer.returned) << answer.ending;
    EXPECT_EQ(answer.answer, "none;none; made-up name unknown");
}

} // namespace
} // namespace text
