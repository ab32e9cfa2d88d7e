/*
 * Checks the plain values behind the adjust and filter panels, without any view. AdjustParams goes
 * to JSON text and back and also gives its values as a set of named parameters, in which a
 * ColorTint travels as 16 raw bytes. AdjustModel rows carry a value, its default and its limits,
 * and from these decide whether the user has changed anything. The record and the panel rows have
 * opposite tint defaults, so code that converts between the two must carry the tints over
 * explicitly.
 */
#include <panels/AdjustModel.h>
#include <panels/AdjustParams.h>
#include <panels/AdjustType.h>
#include <panels/ColorTint.h>
#include <panels/EditFilter.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numbers>

namespace panels {

TEST(AdjustParams, DefaultRecordRoundTripsThroughJsonWithAllThirteenKeys) {
    const AdjustParams defaults;
    const auto json = defaults.toJson();
    EXPECT_EQ(json.size(), 13u);
    // Going through dump() and the parser, and not just the JSON object, also covers how the
    // numbers are written as text.
    EXPECT_EQ(AdjustParams::fromJson(core::json::parseDocument(json.dump())), defaults);

    AdjustParams changed;
    changed.contrast = 1.2;
    // A quarter is exact in binary, so the comparison below does not depend on rounding.
    changed.shadowsTint = {0.25f, "FF8000"};
    changed.grain = 0.01;
    const auto back = AdjustParams::fromJson(core::json::parseDocument(changed.toJson().dump()));
    EXPECT_EQ(back, changed);
    // Guards against a decoder that hands back the defaults whatever it reads.
    EXPECT_NE(back, defaults);
}

TEST(AdjustParams, ARecordMissingAnyKeyOrOfTheWrongKindFailsWhole) {
    for (const char* key : {"grain", "brightness", "shadowsTint", "hue"}) {
        // A fresh record for every key, so that a failure comes from that one key alone. The keys
        // cover plain numbers and a tint, which is an object of its own.
        auto json = AdjustParams{}.toJson();
        json.erase(key);
        EXPECT_THROW(AdjustParams::fromJson(json), core::json::DecodeError) << key;
    }
    auto wrongKind = AdjustParams{}.toJson();
    // Text that looks like a number is not converted; the whole record is turned down.
    wrongKind["fade"] = "0";
    EXPECT_THROW(AdjustParams::fromJson(wrongKind), core::json::DecodeError);
    auto tintWithoutColor = AdjustParams{}.toJson();
    tintWithoutColor["highlightsTint"].erase("color");
    EXPECT_THROW(AdjustParams::fromJson(tintWithoutColor), core::json::DecodeError);
}

TEST(AdjustParams, DefaultsAndParameterSet) {
    const AdjustParams params;
    EXPECT_EQ(params.shadowsTint, (ColorTint{0, "FFFFFF"}));
    EXPECT_EQ(params.highlightsTint, (ColorTint{0, "000000"}));
    const auto set = params.parameters();
    EXPECT_EQ(set.size(), 13u);
    EXPECT_EQ(std::get<double>(set.at("contrast")), 1.0);
    using Bytes = std::array<unsigned char, 16>;
    EXPECT_EQ(std::get<Bytes>(set.at("shadowsTint")), params.shadowsTint.data());
}

TEST(ColorTint, DataReadsTheColourAsFourFloats) {
    struct Case {
        const char* color;
        std::array<float, 3> rgb;
    };
    // A leading # or 0x and surrounding white space are skipped, and 80 in hex is 128, hence 128 /
    // 255. Too few digits give black. In "GG0000" the unreadable red pair comes out as full red
    // while green and blue are still read.
    const Case cases[] = {
        {"#ff8000", {1.0f, 128 / 255.0f, 0.0f}},
        {"0xFF8000", {1.0f, 128 / 255.0f, 0.0f}},
        {"FF80", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"GG0000", {1.0f, 0, 0}},
        {" 00FF00\n", {0, 1.0f, 0}},
    };
    for (const auto& c : cases) {
        const ColorTint tint{0.5f, c.color};
        const auto data = tint.data();
        std::array<float, 4> values;
        // Copied and not cast, since a byte array need not be aligned for floats. The intensity
        // comes fourth, after red, green and blue.
        std::memcpy(values.data(), data.data(), sizeof values);
        EXPECT_EQ(values, (std::array<float, 4>{c.rgb[0], c.rgb[1], c.rgb[2], 0.5f}))
            << '"' << c.color << '"';
    }
}

TEST(AdjustModel, IsChangedBeyondAHundredthOfTheSpan) {
    auto items = makeDefaultAdjustItems();
    // The lambda returns a copy of the row, so changing the value for one case leaves the defaults
    // in items alone for the next.
    auto row = [&](AdjustType type) {
        for (const auto& item : items)
            if (item.type == type)
                return item;
        ADD_FAILURE() << rawValue(type);
        // Lets the test go on with a blank row after the failure has been recorded.
        return AdjustModel{};
    };
    struct Case {
        AdjustType type;
        double value;
        bool changed;
    };
    // What counts is the distance from the default: contrast starts at 1.0, so 0.005 is still
    // within the limit and 0.007 is past it. The negative brightness shows that the direction does
    // not matter.
    const Case cases[] = {
        {AdjustType::contrast, 1.005, false},  {AdjustType::contrast, 1.007, true},
        {AdjustType::grain, 0.0004, false},    {AdjustType::grain, 0.0005, true},
        {AdjustType::brightness, -0.03, true},
    };
    for (const auto& c : cases) {
        auto item = row(c.type);
        item.value = c.value;
        EXPECT_EQ(item.isChanged(), c.changed) << rawValue(c.type) << " " << c.value;
    }

    auto tint = row(AdjustType::tint);
    EXPECT_FALSE(tint.isChanged());
    // The row's own colour is "FFFFFF", so lower case alone makes it count as changed: colours are
    // compared as text.
    tint.highlight.color = "ffffff";
    EXPECT_TRUE(tint.isChanged());
    // The record's own tint defaults are the other way round: a panel row made from them counts as changed.
    tint.shadow = AdjustParams{}.shadowsTint;
    tint.highlight = AdjustParams{}.highlightsTint;
    EXPECT_TRUE(tint.isChanged());
}

TEST(AdjustModel, DefaultItemsInPanelOrder) {
    const auto items = makeDefaultAdjustItems();
    // One fewer than the 13 parameters, because the shadow and highlight tints share a single row.
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[0].type, AdjustType::brightness);
    EXPECT_EQ(items[0].title, "lightness");
    EXPECT_EQ(items[4].selectedImageName, "adjust_fade_s");
    EXPECT_EQ(items[5].imageName, "adjust_highlight");
    EXPECT_TRUE(items[7].needColor);
    EXPECT_EQ(items[8].minValue, -std::numbers::pi);
    EXPECT_EQ(items[11].maxValue, 0.04);
    for (const auto& item : items) {
        EXPECT_EQ(item.value, item.defaultValue);
        EXPECT_FALSE(item.isSelected);
        EXPECT_FALSE(item.isChanged()) << item.title;
        // The fade row is the only one with a separate picture for its selected state.
        if (item.type != AdjustType::fade) {
            EXPECT_FALSE(item.selectedImageName);
        }
    }
}

TEST(AdjustType, ConstructionFromRawValueIsExact) {
    // Case matters, and a name that is not known gives an empty optional, not some default type.
    EXPECT_FALSE(adjustTypeFromRawValue("Tint"));
    EXPECT_FALSE(adjustTypeFromRawValue(""));
    EXPECT_EQ(adjustTypeFromRawValue("highlightsTint"), AdjustType::highlightsTint);
    EXPECT_EQ(adjustTypeFromRawValue("vignette"), AdjustType::vignette);
    EXPECT_EQ(rawValue(AdjustType::shadowsTint), "shadowsTint");
}

TEST(EditFilter, EqualWhenAllFieldsAre) {
    EditFilter a{"pack", "Warm", 0.8, "warm", std::nullopt};
    EditFilter b = a;
    EXPECT_EQ(a, b);
    // Going from no table to a table is enough to make two filters differ.
    b.filterTableURL = core::URL::fileURL("/tmp/table.png");
    EXPECT_NE(a, b);
    // Built separately from the same path, so equality rests on the address and not on a shared
    // object.
    a.filterTableURL = core::URL::fileURL("/tmp/table.png");
    EXPECT_EQ(a, b);
    b.title.reset();
    EXPECT_NE(a, b);
}

} // namespace panels
