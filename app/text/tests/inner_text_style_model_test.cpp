/*
 * Checks how a text style preset is read from JSON, written back and expanded into a full text
 * style. Decoding leaves absent keys unset, and it is the expansion that fills in defaults, so the
 * two are tested apart. The last test decodes the preset list bundled with the app.
 */
#include <text/Style/InnerTextStyleModel.h>
#include <text/Style/TextStyleModel.h>

#include <core/Bundle.h>
#include <core/FileManager.h>

#include <gtest/gtest.h>

namespace text {
namespace {

InnerTextStyleModel decoded(std::string_view text) {
    return InnerTextStyleModel::fromJson(core::json::parseDocument(text));
}

// Builds a colour of a single hex string that is not a placeholder, the form in which an expanded
// preset is expected to hold each of its colours.
panels::ColorModel presetColour(const char* hex) {
    panels::ColorModel color;
    color.hexs = std::vector<std::string>{hex};
    color.isPlaceholder = false;
    return color;
}

TEST(InnerTextStyleModel, KeysDecodeStrictlyAndEncodeInTheirOrder) {
    EXPECT_EQ(decoded("{}"), InnerTextStyleModel{});
    EXPECT_EQ(decoded("{}").encoded(), "{}");
    // The keys come in reverse order with an unknown one at the end, to show that neither affects
    // the result. The blur is given as the integer 1 and is written back as 1.0.
    const auto full = decoded(R"({"shadowOffsetY": 0.2, "shadowBlur": 1, "shadowColor": "#000000",
        "backgroundColor": "#ffffff", "outlineWidth": 0.3, "outlineColor": "#FF0000", "textColor": "#123456",
        "unknown": [1, 2]})");
    // The values are positional, in the same order as the encoded keys; a field inserted in the
    // middle would shift them here.
    EXPECT_EQ(full, (InnerTextStyleModel{"#123456", "#FF0000", 0.3, "#ffffff", "#000000", 1.0, 0.2}));
    EXPECT_EQ(full.encoded(), R"({"textColor":"#123456","outlineColor":"#FF0000","outlineWidth":0.3,)"
                              R"("backgroundColor":"#ffffff","shadowColor":"#000000","shadowBlur":1.0,)"
                              R"("shadowOffsetY":0.2})");
    // A null reads as an absent key, so it is not written back.
    EXPECT_EQ(decoded(R"({"shadowBlur": 0.4, "textColor": null})").encoded(), R"({"shadowBlur":0.4})");
    // A wrong type fails the whole list.
    EXPECT_THROW(core::json::decode<std::vector<InnerTextStyleModel>>(
                     core::json::parseDocument(R"([{"textColor": "#FFFFFF"}, {"outlineWidth": "x"}])")),
                 core::json::DecodeError);
    EXPECT_THROW(decoded(R"({"textColor": 16777215})"), core::json::DecodeError);
}

TEST(InnerTextStyleModel, APresetSetsEveryColourAndTheShadowValues) {
    struct Case {
        const char* json;
        TextStyleModel::TextColor fill;
        std::optional<TextStyleModel::BackgroundColor> background;
        std::optional<TextStyleModel::Outline> outline;
        TextStyleModel::Shadow shadow;
    };
    // A missing text colour becomes white. An outline exists only if its colour is given, and its
    // width then defaults to 0. The shadow is always present, even without a colour: the last row
    // has none, yet keeps its blur of 0.2, and its vertical offset of -0.3 replaces only the
    // second 0.1.
    const std::vector<Case> cases{
        {"{}",
         {presetColour("#FFFFFF"), 1.0},
         std::nullopt,
         std::nullopt,
         {std::nullopt, 0.5, 0.5, {0.1, 0.1}}},
        {R"({"outlineColor": "#000000"})",
         {presetColour("#FFFFFF"), 1.0},
         std::nullopt,
         TextStyleModel::Outline{presetColour("#000000"), 0},
         {std::nullopt, 0.5, 0.5, {0.1, 0.1}}},
        {R"({"shadowColor": "#000000"})",
         {presetColour("#FFFFFF"), 1.0},
         std::nullopt,
         std::nullopt,
         {presetColour("#000000"), 0.5, 0.5, {0.1, 0.1}}},
        {R"({"textColor": "#FF0000", "backgroundColor": "#00FF00", "outlineColor": "#0000FF", "outlineWidth": 0.4,
             "shadowBlur": 0.2, "shadowOffsetY": -0.3})",
         {presetColour("#FF0000"), 1.0},
         TextStyleModel::BackgroundColor{presetColour("#00FF00"), 1.0},
         TextStyleModel::Outline{presetColour("#0000FF"), 0.4},
         {std::nullopt, 0.5, 0.2, {0.1, -0.3}}},
    };
    for (const auto& c : cases) {
        const auto style = TextStyleModel::preset(decoded(c.json));
        EXPECT_EQ(style.textColor, c.fill) << c.json;
        EXPECT_EQ(style.backgroundColor, c.background) << c.json;
        EXPECT_EQ(style.outline, c.outline) << c.json;
        EXPECT_EQ(style.shadow, c.shadow) << c.json;
        // These values are the same for every row, because a preset has no keys for them.
        EXPECT_EQ(style.alignment, 1);
        EXPECT_EQ(style.bold, false);
        EXPECT_EQ(style.italic, false);
        EXPECT_EQ(style.underLine, std::nullopt);
        EXPECT_EQ(style.middleLine, std::nullopt);
        EXPECT_EQ(style.wordSpace, 0);
        EXPECT_EQ(style.lineSpace, 0);
    }
}

TEST(InnerTextStyleModel, TheBuiltInPresetsDecode) {
    const auto file = core::Bundle::main().path("InnerTextStyle", "json");
    // Stops here if the file is not in the bundle, since the path is dereferenced next.
    ASSERT_TRUE(file);
    const auto data = core::FileManager::readFile(*file);
    ASSERT_TRUE(data);
    // A single entry of the wrong type makes the whole list throw, so this covers each preset in
    // the file.
    const auto presets =
        core::json::decode<std::vector<InnerTextStyleModel>>(core::json::parseDocument(*data));
    // A lower bound, so presets can be added without changing the test.
    EXPECT_GE(presets.size(), 6u);
}

} // namespace
} // namespace text
