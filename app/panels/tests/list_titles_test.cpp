/*
 * Tests two independent helpers: the lookup of a title by language, and the outline along which a
 * progress ring is stroked. The lookup runs through a table of cases, each naming a language, a
 * map and the expected title. The outline is first examined as geometry, through its elements and
 * bounds. It is then stroked in a shape layer and sampled as pixels, which shows where the stroke
 * starts and which way it runs.
 */
#include <panels/LocalizedTitle.h>
#include <panels/RoundedProgressPath.h>

#include <testkit/ScreenTest.h>

#include <ui/ShapeLayer.h>
#include <ui/View.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace panels {
namespace {

// Stores each text under its language and then under "title", the nesting the lookup reads. A
// language given twice keeps the later text.
materials::TitleMap titles(std::initializer_list<std::pair<const std::string, std::string>> entries) {
    materials::TitleMap map;
    for (const auto& [language, title] : entries)
        map[language]["title"] = title;
    return map;
}

TEST(LocalizedTitle, LooksUpTheLanguageThenItsAliasAndNothingElse) {
    const auto chinese = titles({{"zh_CN", "简体"}, {"en", "English"}});
    auto untitled = titles({{"en", "English"}});
    // Makes "fr" a known language that has a subtitle but no title; the lookup must then return
    // nothing and not fall back to the English entry beside it.
    untitled["fr"]["subtitle"] = "sans titre";
    struct Case {
        const char* name;
        std::optional<std::string_view> language;
        std::optional<materials::TitleMap> map;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"own key", "en", chinese, "English"},
        {"alias when the code is no key", "zh-Hans", chinese, "简体"},
        {"a key wins over its alias", "zh-Hans", titles({{"zh-Hans", "own"}, {"zh_CN", "alias"}}), "own"},
        {"alias missing from the map", "zh-Hant", chinese, std::nullopt},
        {"neither key nor alias, English present", "fr", chinese, std::nullopt},
        {"no language means English", std::nullopt, chinese, "English"},
        {"no language without English", std::nullopt, titles({{"de", "Deutsch"}}), std::nullopt},
        {"entry without a title", "fr", untitled, std::nullopt},
        {"no map", "en", std::nullopt, std::nullopt},
        {"other aliases", "id", titles({{"in", "Indonesia"}}), "Indonesia"},
        {"Portuguese", "pt-PT", titles({{"pt", "Português"}}), "Português"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localizedTitle(c.language, c.map), c.want) << c.name;
}

TEST(RoundedProgressPath, StartsAtTheTopCentreAndCloses) {
    const auto path = roundedProgressPath({10, 20, 80, 60}, 8);
    ASSERT_FALSE(path.isEmpty());
    // The middle of the top edge is 10 + 80 / 2 = 50 at y = 20.
    const auto& first = path.elements().front();
    EXPECT_EQ(first.type, gfx::Path::ElementType::MoveTo);
    EXPECT_EQ(first.points[0], (gfx::Point{50, 20}));
    EXPECT_EQ(path.elements().back().type, gfx::Path::ElementType::CloseSubpath);
    // The bounds must equal the given rectangle, so the rounded corners neither bulge out nor pull
    // the sides in.
    const auto bounds = path.bounds();
    EXPECT_NEAR(bounds.minX(), 10, 1e-9);
    EXPECT_NEAR(bounds.maxX(), 90, 1e-9);
    EXPECT_NEAR(bounds.minY(), 20, 1e-9);
    EXPECT_NEAR(bounds.maxY(), 80, 1e-9);
}

class ProgressRing : public testkit::ScreenTest {
protected:
    // A square ring of side 80 with corners of 10 at (10, 10) in a 100-point view, stroked 4 wide to
    // `end`.
    std::shared_ptr<gfx::Image> ring(double end) {
        auto view = ui::make<ui::View>(gfx::Rect{0, 0, 100, 100});
        auto shape = ui::make<ui::ShapeLayer>();
        shape->setFrame({0, 0, 100, 100});
        shape->setPath(roundedProgressPath({10, 10, 80, 80}, 10));
        shape->setFillColor(gfx::Color::clear());
        shape->setStrokeColor(gfx::Color::rgb(1, 0, 0));
        shape->setLineWidth(4);
        shape->setStrokeEnd(end);
        view->layer()->addSublayer(shape);
        // At scale 1 a point is a pixel, so path coordinates can be sampled directly.
        return view->snapshot(1);
    }
};

// Each quarter is half a side, a corner and another half side: 30 + 15.7 + 30 = 75.7 of a total of
// 302.8. A stroke end of 0.25 therefore stops at (90, 50), between the painted sample at 47 and
// the empty one at 54.
TEST_F(ProgressRing, AQuarterRunsClockwiseFromTheTopCentreToTheMiddleOfTheRightSide) {
    const auto quarter = ring(0.25);
    ASSERT_TRUE(quarter);
    // Painted: right of the top centre, round the top-right corner, down to just above the side's middle.
    EXPECT_TRUE(pixelNear(*quarter, 52, 10, testkit::red));
    EXPECT_TRUE(pixelNear(*quarter, 75, 10, testkit::red));
    // The corner's centre is (80, 20), so the middle of its arc lies 10 × 0.707 away on both axes,
    // near (87, 13).
    EXPECT_TRUE(pixelNear(*quarter, 87, 13, testkit::red));
    EXPECT_TRUE(pixelNear(*quarter, 90, 30, testkit::red));
    EXPECT_TRUE(pixelNear(*quarter, 90, 47, testkit::red));
    // Not painted: left of the top centre, below the side's middle, the bottom and the left side.
    EXPECT_TRUE(pixelNear(*quarter, 46, 10, testkit::transparent));
    EXPECT_TRUE(pixelNear(*quarter, 90, 54, testkit::transparent));
    EXPECT_TRUE(pixelNear(*quarter, 90, 75, testkit::transparent));
    EXPECT_TRUE(pixelNear(*quarter, 50, 90, testkit::transparent));
    EXPECT_TRUE(pixelNear(*quarter, 10, 50, testkit::transparent));

    // An end of 0 must paint nothing, not even a dot at the start, which the sample at (52, 10)
    // would catch.
    const auto none = ring(0);
    ASSERT_TRUE(none);
    for (const auto& point : {gfx::Point{52, 10}, gfx::Point{87, 13}, gfx::Point{90, 30}, gfx::Point{50, 90}})
        EXPECT_TRUE(pixelNear(*none, point.x, point.y, testkit::transparent));
}

} // namespace
} // namespace panels
