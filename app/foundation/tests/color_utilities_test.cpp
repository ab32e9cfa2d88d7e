/*
 * Pins down the conversion between hex strings and colours, the fixed greys and accents, and the
 * named palette with its fallbacks. The conversion tests are tables of input and exact expected
 * components. The palette tests write small JSON assets into a temporary main bundle, so a colour
 * is looked up there first and falls back to a built-in or system colour when its asset is absent
 * or malformed. The closing test reads the real resource folder instead, through a bundle passed
 * in by hand.
 */
#include <foundation/ColorAssets.h>
#include <foundation/ColorUtilities.h>

#include <testkit/TemporaryFolder.h>

#include <core/Bundle.h>
#include <gfx/SystemColor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace foundation {

using namespace ColorUtilities;
using gfx::Color;
using gfx::UserInterfaceStyle;

namespace {

Color::Components rgba(double r, double g, double b, double a) {
    return {r, g, b, a};
}

// A double, so that integer numerators such as 15 or 0x1A divide without truncating to 0.
constexpr double d255 = 255.0;
// The result expected for unreadable input. It equals what the valid string "00000000" gives, so a
// caller cannot tell a failed read from transparent black by the components.
const Color::Components clearComponents = rgba(0, 0, 0, 0);
const Color::Components opaqueRed = rgba(1, 0, 0, 1);

} // namespace

TEST(ColorUtilities, FromHexReadsTheDocumentedForms) {
    struct Case {
        const char* hex;
        Color::Components expected;
    };
    // Six characters split into pairs, three or four into single characters. "-10000" is therefore
    // "-1", "00", "00" and gives a red of -1 / 255, with no clamping on the way in. "#+00" has
    // three characters, so its first group is a bare sign and the whole string is refused.
    // "0XFF0X0000" is ten characters long but leaves FF0000 once both prefixes are removed.
    const Case cases[] = {
        // Six digits and the clean-up: case, one "#", white space, "0x" prefixes.
        {"#FF0000", opaqueRed},
        {"ff0000", opaqueRed},
        {"#ff0000", opaqueRed},
        {"  \n#ff0000 \t\n", opaqueRed},
        {"\u00A0#FF0000\u3000\u2028", opaqueRed},
        {"0XFF0000", opaqueRed},
        {"0xff0000", opaqueRed},
        {"#0xFF0000", opaqueRed},
        // Every "0X" goes once the string starts with one.
        {"0XFF0X0000", opaqueRed},
        {"#1A2b3C", rgba(0x1A / d255, 0x2B / d255, 0x3C / d255, 1)},
        // Eight digits: alpha last.
        {"#FFFFFF80", rgba(1, 1, 1, 128 / d255)},
        {"00000000", rgba(0, 0, 0, 0)},
        // Short forms: one digit per component, worth digit / 255.
        {"#FFF", rgba(15 / d255, 15 / d255, 15 / d255, 1)},
        {"#F00F", rgba(15 / d255, 0, 0, 15 / d255)},
        {"a5c", rgba(10 / d255, 5 / d255, 12 / d255, 1)},
        // A group may carry one sign.
        {"+F0000", rgba(15 / d255, 0, 0, 1)},
        {"-10000", rgba(-1 / d255, 0, 0, 1)},
        // Unreadable: wrong length, bad digits, a second "#", a sign alone, inner space, non-ASCII.
        {"#12345", clearComponents},
        {"", clearComponents},
        {"   ", clearComponents},
        {"GG0000", clearComponents},
        {"#FF00ZZ", clearComponents},
        {"##FF0000", clearComponents},
        {"#FF 000", clearComponents},
        {"#+00", clearComponents},
        {"#FF0000FF00", clearComponents},
        {"#\uFF26F0000", clearComponents},
        {"#FF000\u00E9", clearComponents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(fromHex(c.hex).components(), c.expected);
    }
    // A missing string is treated like an unreadable one, so optional stored values can be passed
    // straight in.
    EXPECT_EQ(fromHex(std::nullopt).components(), clearComponents);
    const std::optional<std::string> stored = "#00FF00";
    EXPECT_EQ(fromHex(stored).components(), rgba(0, 1, 0, 1));
}

TEST(ColorUtilities, FromHexWithAlphaTakesThreeOrSixDigitsAndTheGivenAlpha) {
    struct Case {
        const char* hex;
        double alpha;
        Color::Components expected;
    };
    // The given alpha replaces the usual 1 and is used as it stands. Since it has its own
    // argument, the forms that carry alpha digits are refused rather than having one of the two
    // values win.
    const Case cases[] = {
        {"00FF00", 0.5, rgba(0, 1, 0, 0.5)},
        {" #0x0000ff\n", 1, rgba(0, 0, 1, 1)},
        {"#F00", 0.25, rgba(15 / d255, 0, 0, 0.25)},
        // Eight and four digits are not accepted here; nor is a bad digit. Alpha goes to 0 too.
        {"#FFFFFF80", 0.5, clearComponents},
        {"#F00F", 0.5, clearComponents},
        {"GG0000", 0.5, clearComponents},
        {"", 0.5, clearComponents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(fromHexWithAlpha(c.hex, c.alpha).components(), c.expected);
    }
}

TEST(ColorUtilities, ToHexStringFormatsRoundsAndSaturates) {
    struct Case {
        Color color;
        const char* withoutAlpha;
        const char* withAlpha;
    };
    // Each component is scaled by 255 and rounded: 0.498 gives 126.99, so 127 or 7F, and 0.5 gives
    // 127.5, so 128 or 80. Values outside 0 to 1 stop at 00 or FF, as 1.2 and -0.1 show. A colour
    // of another kind gives an empty string, which callers must expect.
    const Case cases[] = {
        {Color::rgb(1, 0, 0), "#FF0000", "#FF0000FF"},
        {Color::rgb(0.5, 0.5, 0.5, 0.5), "#808080", "#80808080"},
        {Color::rgb(0.498, 0.2, 1, 0), "#7F33FF", "#7F33FF00"},
        // Rounded in single precision: a hair below 127.5 still goes up.
        {Color::rgb(127.49999999 / 255, 0, 0), "#800000", "#800000FF"},
        // Out-of-range components saturate instead of wrapping.
        {Color::rgb(1.2, -0.1, 0.5, 2), "#FF0080", "#FF0080FF"},
        // Grey and pattern colours have no four-component list.
        {Color::white(), "", ""},
        {Color::grey(0.5, 0.5), "", ""},
        {Color::pattern(nullptr), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withAlpha);
        EXPECT_EQ(toHexString(c.color, false), c.withoutAlpha);
        EXPECT_EQ(toHexString(c.color, true), c.withAlpha);
    }
}

TEST(ColorUtilities, EveryByteSurvivesARoundTrip) {
    for (int byte = 0; byte < 256; ++byte) {
        char hex[16];
        // The four channels follow different formulas so that a swapped pair would show up. For
        // byte 10 the string is "#0AF505FC": 10, 245, 5 and 252. The digits are upper case because
        // the result of toHexString is compared as text.
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X%02X", byte, 255 - byte, byte / 2, 255 - byte / 3);
        EXPECT_EQ(toHexString(fromHex(hex), true), hex);
    }
}

TEST(ColorUtilities, DynamicResolvesPerAppearance) {
    const Color dark = Color::rgb(1, 0, 0);
    const Color light = Color::rgb(0, 1, 0);
    // The dark colour comes first in the argument list; swapping the two would compile and
    // silently invert the appearances.
    const Color color = dynamic(dark, light);
    EXPECT_TRUE(color.isDynamic());
    EXPECT_EQ(color.components(UserInterfaceStyle::Dark), dark.components());
    EXPECT_EQ(color.components(UserInterfaceStyle::Light), light.components());
    // With no appearance set, the light colour is used. The call to toHexString without a style
    // gives the light one too, "#00FF00".
    EXPECT_EQ(color.components(UserInterfaceStyle::Unspecified), light.components());
    EXPECT_EQ(toHexString(color, false, UserInterfaceStyle::Dark), "#FF0000");
    EXPECT_EQ(toHexString(color, false), "#00FF00");
}

TEST(ColorUtilities, FixedPaletteColours) {
    const std::map<std::string, std::pair<Color, Color::Components>> table = {
        {"gray98", {gray98(), rgba(0.98, 0.98, 0.98, 1)}},
        {"gray95", {gray95(), rgba(0.95, 0.95, 0.95, 1)}},
        {"coolGray95", {coolGray95(), rgba(0.95, 0.95, 0.96, 1)}},
        {"gray92", {gray92(), rgba(0.92, 0.92, 0.92, 1)}},
        {"gray81", {gray81(), rgba(0.81, 0.81, 0.81, 1)}},
        {"gray79", {gray79(), rgba(0.79, 0.79, 0.79, 1)}},
        {"gray75", {gray75(), rgba(0.75, 0.75, 0.75, 1)}},
        {"gray73", {gray73(), rgba(0.73, 0.73, 0.73, 1)}},
        {"gray60", {gray60(), rgba(0.6, 0.6, 0.6, 1)}},
        {"gray38", {gray38(), rgba(0.38, 0.38, 0.38, 1)}},
        {"gray28", {gray28(), rgba(0.28, 0.28, 0.28, 1)}},
        {"gray16", {gray16(), rgba(0.16, 0.16, 0.16, 1)}},
        {"gray10", {gray10(), rgba(0.1, 0.1, 0.1, 1)}},
        {"gray07", {gray07(), rgba(0.07, 0.07, 0.07, 1)}},
        {"darkSlate", {darkSlate(), rgba(0.16, 0.18, 0.28, 1)}},
        {"palePink", {palePink(), rgba(1.0, 0.95, 0.98, 1)}},
        {"brightRed", {brightRed(), rgba(1.0, 0.04, 0.07, 1)}},
    };
    for (const auto& [name, entry] : table) {
        SCOPED_TRACE(name);
        // RGB colours, so they have a hex form.
        EXPECT_EQ(entry.first.kind(), Color::Kind::Rgb);
        // The comparison is exact, not within a tolerance, so the palette must use the same
        // decimal values as this table.
        EXPECT_EQ(entry.first.components(), entry.second);
    }
}

namespace {

// A bundle folder of its own per test, so the colour-asset cache never mixes them.
class Palette : public ::testing::Test {
protected:
    // Points the main bundle at the temporary folder before the test body runs, so the palette
    // functions, which take no bundle argument, look for their assets there.
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "Colors");
        core::Bundle::setMainBundleFolder(m_folder.path());
    }
    void TearDown() override {
        // The main bundle is shared by the whole process, so it must not stay on a folder that is
        // about to go. It is set to the directory of the running test program, which Linux exposes
        // through the /proc/self/exe link. TearDown runs before m_folder is destroyed.
        core::Bundle::setMainBundleFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    }

    void writeAsset(const std::string& name, const std::string& json) {
        m_folder.write("Colors/" + name + ".json", json);
    }

    testkit::TemporaryFolder m_folder;
};

// Compares what two colours show in each style, not the colour objects themselves. A fixed colour
// and a dynamic one can then count as equal if they resolve to the same components.
void expectResolves(const Color& color, const Color& expected) {
    for (auto style : {UserInterfaceStyle::Unspecified, UserInterfaceStyle::Light, UserInterfaceStyle::Dark})
        EXPECT_EQ(color.components(style), expected.components(style)) << "style " << int(style);
}

} // namespace

TEST_F(Palette, MissingAssetsFallBackAsDocumented) {
    // Used both as the fallback of black1 and inside the fallbacks of text1 and background1, so
    // the three expectations have to change together.
    const Color grey02 = Color::rgb(0.2, 0.2, 0.2);
    expectResolves(mainColor(), Color::rgb(0.99, 0.26, 0.42));
    expectResolves(black1(), grey02);
    expectResolves(text1(), dynamic(Color::rgb(0.98, 0.98, 0.98), grey02));
    EXPECT_EQ(text1().components(UserInterfaceStyle::Dark), rgba(0.98, 0.98, 0.98, 1));
    EXPECT_EQ(text1().components(UserInterfaceStyle::Unspecified), grey02.components());
    expectResolves(background1(), dynamic(grey02, Color::white()));
    expectResolves(text2(), gfx::SystemColor::secondaryLabel());
    expectResolves(text3(), gfx::SystemColor::secondaryLabel());
    expectResolves(background2(), gfx::SystemColor::systemGroupedBackground());
    expectResolves(background3(), gfx::SystemColor::systemBackground());
    expectResolves(background4(), gfx::SystemColor::systemBackground());
    expectResolves(background5(), gfx::SystemColor::systemBackground());
    expectResolves(line1(), gfx::SystemColor::separator());
    expectResolves(line2(), gfx::SystemColor::separator());
}

TEST_F(Palette, FallbacksUseTheBlack1AssetWhenItExists) {
    writeAsset("Black1", R"({"light": "#102030", "dark": "#405060"})");
    // The JSON names light first while dynamic takes dark first, hence the reversed order of the
    // two hex strings. Using different values for the two styles shows which one each fallback
    // picks.
    const Color black = dynamic(fromHex("#405060"), fromHex("#102030"));
    expectResolves(black1(), black);
    // Text1 falls back to Black1 in the light style, Background1 in the dark one.
    expectResolves(text1(), dynamic(Color::rgb(0.98, 0.98, 0.98), fromHex("#102030")));
    expectResolves(background1(), dynamic(fromHex("#405060"), Color::white()));
}

TEST_F(Palette, AssetsOverrideFallbacksAndBadAssetsAreIgnored) {
    // Eight digits keep their alpha, so the light style has 0x44 / 255. The file also serves the
    // name checks at the end: "../Colors/Text1" would lead to it, so an empty result there comes
    // from refusing the name and not from a missing file.
    writeAsset("Text1", R"({"light": "#11223344", "dark": "#55667788"})");
    // With no dark entry the colour is fixed, and the light value serves in each style.
    writeAsset("MainColor", R"({"light": "#ABCDEF"})");
    // Malformed: short hex, wrong type, not JSON.
    writeAsset("Line1", R"({"light": "#FFF", "dark": "#000000"})");
    writeAsset("Line2", R"({"light": 12})");
    writeAsset("Background2", "not json");
    // Only the dark value is bad, yet the valid light one is not used: an asset is taken whole or
    // not at all. Line1 shows the same, and also that assets refuse the three-digit form which
    // fromHex accepts.
    writeAsset("Background3", R"({"light": "#FFFFFF", "dark": "#00000G"})");

    expectResolves(text1(), dynamic(fromHex("#55667788"), fromHex("#11223344")));
    EXPECT_FALSE(mainColor().isDynamic());
    expectResolves(mainColor(), fromHex("#ABCDEF"));
    expectResolves(line1(), gfx::SystemColor::separator());
    expectResolves(line2(), gfx::SystemColor::separator());
    expectResolves(background2(), gfx::SystemColor::systemGroupedBackground());
    expectResolves(background3(), gfx::SystemColor::systemBackground());
    // Names never leave the colour folder.
    EXPECT_FALSE(ColorAssets::named("../Colors/Text1"));
    EXPECT_FALSE(ColorAssets::named(""));
}

TEST(PaletteResources, EveryNamedColourHasAValidAsset) {
    // The bundle is passed explicitly, so this test needs neither the Palette fixture nor the main
    // bundle. The folder comes from a macro that must be defined when the tests are built.
    const core::Bundle resources(CORVANE_RESOURCES_DIR);
    // The names are written out by hand, so a new named colour is checked only once it is added
    // here.
    for (const char* name : {"MainColor", "Black1", "Text1", "Text2", "Text3", "Background1", "Background2",
                             "Background3", "Background4", "Background5", "Line1", "Line2"}) {
        SCOPED_TRACE(name);
        auto color = ColorAssets::named(name, resources);
        ASSERT_TRUE(color);
        for (auto style : {UserInterfaceStyle::Light, UserInterfaceStyle::Dark}) {
            const auto c = color->components(style);
            for (double component : {c.red, c.green, c.blue, c.alpha}) {
                EXPECT_GE(component, 0);
                EXPECT_LE(component, 1);
            }
            // An alpha of 0 would pass the range check above and still leave the colour invisible.
            EXPECT_GT(c.alpha, 0);
        }
    }
    // Text stays readable on the main background in both appearances.
    auto text = ColorAssets::named("Text1", resources);
    auto background = ColorAssets::named("Background1", resources);
    ASSERT_TRUE(text && background);
    // Only red is compared, which stands for brightness as long as both colours are close to grey.
    // A strongly tinted text or background would need a fuller measure.
    for (auto style : {UserInterfaceStyle::Light, UserInterfaceStyle::Dark})
        EXPECT_GT(std::abs(text->components(style).red - background->components(style).red), 0.5);
}

} // namespace foundation
