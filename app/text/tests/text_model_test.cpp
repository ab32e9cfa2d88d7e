/*
 * Checks that equality of the text model notices each listed change, nested settings included, and
 * that the style options act as a bit set. Each case alters a fresh default model and compares it
 * with an untouched one, printing the case name on failure. The style test works on a single
 * value, so its later expectations depend on the earlier removal.
 */
#include <text/TextModel.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace text {

TEST(TextModel, EveryFieldCounts) {
    const TextModel base;
    EXPECT_EQ(base, TextModel());
    EXPECT_FALSE(base.fontName.empty());
    EXPECT_EQ(base.text.color.hexs, std::vector<std::string>{"#FFFFFF"});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<const char*, std::function<void(TextModel&)>>> changes{
        {"editTextMaxWidth", [](TextModel& m) { m.editTextMaxWidth = 200; }},
        {"lineHeight 0", [](TextModel& m) { m.align.lineHeight = 0; }},
        {"orientation", [](TextModel& m) { m.text.color.orientation = 2; }},
        {"empty colour list", [](TextModel& m) { m.text.color.hexs.clear(); }},
        {"outline colour", [](TextModel& m) { m.outline.color = TextColorModel{}; }},
        {"shadow offset", [](TextModel& m) { m.shadow.offsetY = 0.1; }},
        {"style", [](TextModel& m) { m.align.style = TextAlignStyleOptions::bold(); }},
        {"NaN kern", [nan](TextModel& m) { m.align.kern = nan; }},
    };
    for (const auto& [name, change] : changes) {
        TextModel changed;
        change(changed);
        EXPECT_NE(base, changed) << name;
    }
    // NaN is unequal to itself, so a model holding one differs even from itself; an identity
    // shortcut in the comparison would break this.
    TextModel withNaN;
    withNaN.fontSize = nan;
    EXPECT_NE(withNaN, withNaN);
}

TEST(TextAlignStyleOptions, SetOperations) {
    auto style = TextAlignStyleOptions::of({TextAlignStyleOptions::bold(), TextAlignStyleOptions::italic()});
    EXPECT_EQ(style.rawValue, 3);
    EXPECT_TRUE(style.contains(TextAlignStyleOptions::italic()));
    style.remove(TextAlignStyleOptions::bold());
    EXPECT_EQ(style.rawValue, 2);
    EXPECT_TRUE(TextAlignStyleOptions{}.isEmpty());
    EXPECT_TRUE(style.isSubset(TextAlignStyleOptions{3}));
    // After the removal style is 2, and 2 xor 6 leaves 4, the bit held by just one side.
    EXPECT_EQ(style.symmetricDifference(TextAlignStyleOptions{6}).rawValue, 4);
}

} // namespace text
