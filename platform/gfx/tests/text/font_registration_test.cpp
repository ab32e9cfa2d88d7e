// Registering a font file changes which characters every later layout of the process can draw, so
// these tests run in a program of their own, apart from the layouts that count missing glyphs.
#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include "support/HarfBuzzOracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace gfx;

namespace {

const std::string kInterRegular = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

AttributedString text(const std::string& s, const Font& font) {
    TextAttributes a;
    a.font = font;
    return AttributedString(s, a);
}

} // namespace

TEST(TextLayout, RegisteredFontFileIsUsedByName) {
    ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "fonts-dejavu-core is a test dependency";
    EXPECT_FALSE(Font::named("DejaVuSans", 20)); // system fonts are not visible
    EXPECT_FALSE(Font::registerFont("/nonexistent/font.ttf"));
    auto name = Font::registerFont(kDejaVu);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "DejaVuSans");
    auto font = Font::named(*name, 20);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), "DejaVu Sans");
    const auto expected = oracle::shape(kDejaVu, 20, "Hello");
    const Size measured = TextLayout::measure(text("Hello", *font));
    EXPECT_NEAR(measured.width, expected.width, expected.glyphs / 1024.0);
    EXPECT_NE(measured, TextLayout::measure(text("Hello", Font::systemFont(20))));
    // Only the regular face was registered: the family has no bold.
    EXPECT_FALSE(font->boldFont());
}

TEST(Font, RegistrationRefusesFilesThatWouldShadowAnotherFont) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("corvane-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{folder};

    // A copy of a pinned interface font under another path: refused, the interface keeps its font.
    const auto copiedInter = folder / "Inter-Copy.otf";
    std::filesystem::copy_file(kInterRegular, copiedInter);
    EXPECT_FALSE(Font::registerFont(copiedInter));
    EXPECT_EQ(Font::systemFont(20).postScriptName(), "Inter-Regular");

    // The same file twice: the same name both times; a copy of it elsewhere is then refused.
    const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(serif)) << "fonts-dejavu-core is a test dependency";
    const auto first = Font::registerFont(serif);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "DejaVuSerif");
    EXPECT_EQ(Font::registerFont(serif), first);
    const auto copiedSerif = folder / "Serif.ttf";
    std::filesystem::copy_file(serif, copiedSerif);
    EXPECT_FALSE(Font::registerFont(copiedSerif));

    // A truncated file FreeType cannot open.
    const auto truncated = folder / "Truncated.ttf";
    std::filesystem::copy_file(serif, truncated);
    std::filesystem::resize_file(truncated, 1000);
    EXPECT_FALSE(Font::registerFont(truncated));
}
