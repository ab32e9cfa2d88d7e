/*
 * Checks the functions that edit a text model without any view: each takes an optional model and
 * returns a changed copy, or nothing when there was none. A table runs the single edits against
 * one fully styled model, and further tests cover applying a whole preset and reading a style back
 * out of a model. The parts treat a missing value differently: a missing alpha or offset keeps the
 * old one, while a missing colour removes the colour.
 */
#include <text/TextModelEdits.h>

#include <gtest/gtest.h>

#include <functional>

namespace text {
namespace {

// Leaving out the hex list gives a record that exists but names no colour, which is a different
// input from passing no record at all.
panels::ColorModel colour(std::optional<std::vector<std::string>> hexs, std::optional<int> orientation = {}) {
    panels::ColorModel model;
    model.hexs = std::move(hexs);
    model.orientation = orientation;
    return model;
}

// A model with every part set, so that an edit that touches too much shows.
TextModel styled() {
    TextModel model;
    model.fontName = "Georgia-Bold";
    model.fontSize = 30;
    // Each part has its own colour and alpha, so a value written to the wrong part cannot pass
    // unnoticed.
    model.text = {TextColorModel{2, {"#112233", "#445566"}}, 0.7};
    model.background = {TextColorModel{1, {"#000000"}}, 0.4};
    model.outline = {TextColorModel{1, {"#FF0000"}}, 0.3};
    // The last two numbers are the x and y offsets; the one before them is the value
    // modelWithShadow takes after the alpha.
    model.shadow = {TextColorModel{1, {"#00FF00"}}, 0.6, 0.2, -0.1, 0.25};
    model.align.alignment = 2;
    model.align.kern = 4;
    model.align.lineSpacing = 6;
    // Bold is bit 1 and underline bit 4, so the raw value starts at 5. Italic is 2 and
    // strikethrough 8, and both start unset.
    model.align.style =
        TextAlignStyleOptions::of({TextAlignStyleOptions::bold(), TextAlignStyleOptions::underline()});
    return model;
}

// Each row pairs an edit with a function that makes the same change by hand on a copy of the base.
// Whole models are compared, so a field that changes without being named in the row fails it.
TEST(TextModelEdits, EachEditReplacesOnlyItsFields) {
    const TextModel base = styled();
    using Edit = std::function<std::optional<TextModel>(const std::optional<TextModel>&)>;
    struct Case {
        const char* name;
        Edit edit;
        // Changes its argument in place; an empty body means that the edit must leave the model as
        // it was.
        std::function<void(TextModel&)> expected;
    };
    const std::vector<Case> cases{
        {"size without a name", [](auto& m) { return modelWithFont(m, std::nullopt, 45); },
         [](TextModel& m) { m.fontSize = 45; }},
        {"name and size", [](auto& m) { return modelWithFont(m, "Avenir", 12); },
         [](TextModel& m) {
             m.fontName = "Avenir";
             m.fontSize = 12;
         }},
        {"text colour without one", [](auto& m) { return modelWithTextColor(m, std::nullopt, std::nullopt); },
         [](TextModel& m) {
             // The text colour is not optional in the model, so having none is written as
             // orientation 1 with an empty list. The alpha stays at 0.7, as none was passed.
             m.text.color = TextColorModel{1, {}};
         }},
        {"text colour, bare record", [](auto& m) { return modelWithTextColor(m, colour(std::nullopt), 0.5); },
         [](TextModel& m) {
             // A record without hexs ends up the same way as no record; only the alpha that came
             // with it is new.
             m.text = {TextColorModel{1, {}}, 0.5};
         }},
        {"gradient text colour",
         [](auto& m) {
             // The strings are no complete colours, which does not matter here: edits copy them
             // without parsing.
             return modelWithTextColor(m, colour({{"#A", "#B"}}, 3), 1.0);
         },
         [](TextModel& m) {
             m.text = {TextColorModel{3, {"#A", "#B"}}, 1.0};
         }},
        {"no background keeps the alpha",
         [](auto& m) { return modelWithBackground(m, std::nullopt, std::nullopt); },
         [](TextModel& m) { m.background.color.reset(); }},
        {"no background with an alpha", [](auto& m) { return modelWithBackground(m, std::nullopt, 0.0); },
         [](TextModel& m) {
             // An alpha that is passed is stored even when there is no colour for it to apply to.
             m.background = {std::nullopt, 0.0};
         }},
        {"background, no orientation",
         [](auto& m) { return modelWithBackground(m, colour({{"#FFF"}}), 1.0); },
         [](TextModel& m) {
             // An orientation that is not given becomes 1.
             m.background = {TextColorModel{1, {"#FFF"}}, 1.0};
         }},
        {"outline", [](auto& m) { return modelWithOutline(m, colour({{"#123"}}, 2), 0.9); },
         [](TextModel& m) {
             m.outline = {TextColorModel{2, {"#123"}}, 0.9};
         }},
        {"no outline", [](auto& m) { return modelWithOutline(m, std::nullopt, 0.0); },
         [](TextModel& m) {
             m.outline = {std::nullopt, 0.0};
         }},
        {"shadow without offset",
         [](auto& m) { return modelWithShadow(m, colour({{"#1"}}), 0.5, 0.4, std::nullopt); },
         [](TextModel& m) {
             // Without an offset the shadow keeps the old one, -0.1 and 0.25, while colour and the
             // other two values are replaced.
             m.shadow = {TextColorModel{1, {"#1"}}, 0.5, 0.4, -0.1, 0.25};
         }},
        {"shadow with offset",
         [](auto& m) {
             // The reverse of the row above: only the offset is passed, so the colour goes, and
             // 0.6 and 0.2 stay.
             return modelWithShadow(m, std::nullopt, std::nullopt, std::nullopt, gfx::Size{0.1, 0.3});
         },
         [](TextModel& m) {
             m.shadow.color.reset();
             m.shadow.offsetX = 0.1;
             m.shadow.offsetY = 0.3;
         }},
        {"bold on again", [](auto& m) { return modelWithBold(m, true); }, [](TextModel&) {}},
        {"bold off", [](auto& m) { return modelWithBold(m, false); },
         [](TextModel& m) { m.align.style = TextAlignStyleOptions::underline(); }},
        {"italic on", [](auto& m) { return modelWithItalic(m, true); },
         [](TextModel& m) { m.align.style.rawValue = 1 | 2 | 4; }},
        {"underline off", [](auto& m) { return modelWithUnderline(m, false); },
         [](TextModel& m) { m.align.style = TextAlignStyleOptions::bold(); }},
        {"strikethrough on", [](auto& m) { return modelWithStrikethrough(m, true); },
         [](TextModel& m) { m.align.style.rawValue = 1 | 4 | 8; }},
        {"alignment", [](auto& m) { return modelWithAlignment(m, 0); },
         [](TextModel& m) { m.align.alignment = 0; }},
        {"word space", [](auto& m) { return modelWithWordSpace(m, 12.5); },
         [](TextModel& m) { m.align.kern = 12.5; }},
        {"line space", [](auto& m) { return modelWithLineSpace(m, 3); },
         [](TextModel& m) { m.align.lineSpacing = 3; }},
        {"a style", [](auto& m) { return applyTextStyle(m, TextStyleModel{}); },
         [](TextModel& m) {
             // An empty style still resets every part it covers: colours, attributes, alignment
             // and spacing. Font, size, alphas and the shadow's other numbers are not touched.
             m.text.color = TextColorModel{1, {}};
             m.background.color.reset();
             m.outline.color.reset();
             m.shadow.color.reset();
             m.align.style = {};
             // The default alignment is 1, not 0.
             m.align.alignment = 1;
             m.align.kern = 0;
             m.align.lineSpacing = 0;
         }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so that no expectation builds on the one before.
        TextModel expected = base;
        c.expected(expected);
        // The name is printed on failure, as the loop would otherwise not tell which row it was.
        EXPECT_EQ(c.edit(base), expected) << c.name;
        // Without a starting model there is nothing to edit.
        EXPECT_EQ(c.edit(std::nullopt), std::nullopt) << c.name;
    }
    // Bold twice sets its bit once.
    EXPECT_EQ(modelWithBold(modelWithBold(TextModel{}, true), true)->align.style,
              TextAlignStyleOptions::bold());
}

// Starts from the fully styled model, so that what the preset leaves out has something to lose.
TEST(TextModelEdits, APresetWithOnlyATextColourResetsTheRest) {
    TextStyleModel preset;
    preset.textColor = TextStyleModel::TextColor{colour({{"#FFCC00"}}), 1.0};
    preset.shadow = TextStyleModel::Shadow{colour({{"#000000"}}), 0.5, 0.3, gfx::Size{0.1, 0.2}};
    const auto applied = applyTextStyle(styled(), preset);
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->text, (TextCharactersTableModel{TextColorModel{1, {"#FFCC00"}}, 1.0}));
    // The preset has no background, so the colour is cleared, but the alpha of 0.4 from the old
    // model remains. The outline does the same with 0.3.
    EXPECT_EQ(applied->background, (TextBackgroundTableModel{std::nullopt, 0.4}));
    EXPECT_EQ(applied->outline, (TextOutlineTableModel{std::nullopt, 0.3}));
    EXPECT_EQ(applied->shadow, (TextShadowTableModel{TextColorModel{1, {"#000000"}}, 0.5, 0.3, 0.1, 0.2}));
    // Bold and underline were on before; a preset that does not mention them turns them off.
    EXPECT_TRUE(applied->align.style.isEmpty());
    EXPECT_EQ(applied->align.alignment, 1);
    EXPECT_EQ(applied->align.kern, 0);
    EXPECT_EQ(applied->align.lineSpacing, 0);
    // A preset carries no font, so name and size survive it.
    EXPECT_EQ(applied->fontName, "Georgia-Bold");
    EXPECT_EQ(applied->fontSize, 30);

    TextStyleModel named;
    named.alignment = 2;
    named.italic = true;
    named.middleLine = true;
    named.wordSpace = 3;
    named.lineSpace = 5;
    const auto kept = applyTextStyle(TextModel{}, named);
    EXPECT_EQ(kept->align.alignment, 2);
    // Italic and strikethrough, 2 + 8 = 10; the attributes left unset in the preset add no bits.
    EXPECT_EQ(kept->align.style.rawValue, 2 | 8);
    EXPECT_EQ(kept->align.kern, 3);
    EXPECT_EQ(kept->align.lineSpacing, 5);
}

TEST(TextModelEdits, TheStartingStyleHasTheColouredPartsAndEveryAttribute) {
    EXPECT_EQ(makeTextStyleModel(std::nullopt), std::nullopt);

    const auto style = makeTextStyleModel(styled());
    ASSERT_TRUE(style);
    // Colour and orientation move into one record, with the alpha beside it.
    EXPECT_EQ(style->textColor, (TextStyleModel::TextColor{colour({{"#112233", "#445566"}}, 2), 0.7}));
    EXPECT_EQ(style->backgroundColor, (TextStyleModel::BackgroundColor{colour({{"#000000"}}, 1), 0.4}));
    EXPECT_EQ(style->outline, (TextStyleModel::Outline{colour({{"#FF0000"}}, 1), 0.3}));
    // The two separate offsets of the model, -0.1 and 0.25, become one size in the style.
    EXPECT_EQ(style->shadow,
              (TextStyleModel::Shadow{colour({{"#00FF00"}}, 1), 0.6, 0.2, gfx::Size{-0.1, 0.25}}));
    EXPECT_EQ(style->alignment, 2);
    EXPECT_EQ(style->bold, true);
    // Attributes that are off come out as false and not as unset, so the style states all four.
    EXPECT_EQ(style->italic, false);
    EXPECT_EQ(style->underLine, true);
    EXPECT_EQ(style->middleLine, false);
    EXPECT_EQ(style->wordSpace, 4);
    EXPECT_EQ(style->lineSpace, 6);

    // A colour with an empty hex list counts as none, whatever goes with it.
    TextModel plain = styled();
    plain.text.color.hexs.clear();
    // The alpha of 0.8 does not save the outline: without a hex there is no colour, and the whole
    // part is dropped.
    plain.outline = {TextColorModel{1, {}}, 0.8};
    plain.background.color.reset();
    // Nor does an orientation of 3 make an empty list count as a colour.
    plain.shadow.color = TextColorModel{3, {}};
    const auto bare = makeTextStyleModel(plain);
    EXPECT_EQ(bare->textColor, std::nullopt);
    EXPECT_EQ(bare->outline, std::nullopt);
    EXPECT_EQ(bare->backgroundColor, std::nullopt);
    EXPECT_EQ(bare->shadow, std::nullopt);
    // The attributes are still filled in when none of the coloured parts is left.
    EXPECT_EQ(bare->bold, true);
}

} // namespace
} // namespace text
