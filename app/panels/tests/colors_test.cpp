/*
 * Covers the colour data of the panels: correcting a gradient's end points for areas that are not
 * square, comparing, decoding and loading colour entries, and drawing a diagonal gradient. The
 * cases are mostly tables of input and expected result, and the tests share no state. The gradient
 * tests work at two levels: first the corrected points are compared as numbers, then a drawn
 * bitmap is sampled to see that the bands really lie along the other diagonal.
 */
#include <panels/ColorModel.h>
#include <panels/GradientModel.h>
#include <panels/LinearGradientFixer.h>

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>

#include <gtest/gtest.h>

#include <fstream>

namespace panels {
namespace {

// start and end are fractions of the area with y pointing down. wantStart and wantEnd are in the
// area's own units with y pointing up, so (0.5, 0) in 200 × 100 becomes (100, 100).
struct FixCase {
    gfx::Point start, end;
    double width, height;
    gfx::Point wantStart, wantEnd;
};

TEST(LinearGradientFixer, FixesDiagonalsToTheStretchedSquare) {
    const FixCase cases[] = {
        // Vertical and horizontal gradients are only flipped into the y-up space.
        {{0.5, 0}, {0.5, 1}, 200, 100, {100, 100}, {100, 0}},
        {{0, 0.5}, {1, 0.5}, 200, 100, {0, 50}, {200, 50}},
        // A square keeps its diagonal.
        {{0, 0}, {1, 1}, 100, 100, {0, 100}, {100, 0}},
        // A wide area: the end is the foot of the perpendicular onto the band through the far corner.
        {{0, 0}, {1, 1}, 200, 100, {0, 100}, {80, -60}},
        {{0, 1}, {1, 0}, 200, 100, {0, 0}, {80, 160}},
    };
    // Worked for the first wide case: the start is (0, 100) and the far corner (200, 0). The other
    // diagonal runs along (2, 1), so the gradient must run along (1, −2). Projecting (200, −100)
    // onto that gives a factor of (200 + 200) / 5 = 80, and the end is (0 + 80, 100 − 160) = (80,
    // −60). The end may lie outside the area.
    for (const auto& c : cases) {
        const auto [start, end] = LinearGradientFixer::fixPoints(c.start, c.end, c.width, c.height);
        EXPECT_NEAR(start.x, c.wantStart.x, 1e-9) << c.width << "x" << c.height;
        EXPECT_NEAR(start.y, c.wantStart.y, 1e-9);
        EXPECT_NEAR(end.x, c.wantEnd.x, 1e-9) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(end.y, c.wantEnd.y, 1e-9);
    }
}

TEST(ColorModel, GradientPointsByOrientation) {
    // Orientations 2, 3 and 4 have directions of their own. A missing value and every other number
    // tried here, negative ones included, fall back to top to bottom.
    const std::pair<std::optional<int>, std::pair<gfx::Point, gfx::Point>> cases[] = {
        {2, {{0, 0.5}, {1, 0.5}}},  {3, {{0, 1}, {1, 0}}},
        {4, {{0, 0}, {1, 1}}},      {std::nullopt, {{0.5, 0}, {0.5, 1}}},
        {0, {{0.5, 0}, {0.5, 1}}},  {1, {{0.5, 0}, {0.5, 1}}},
        {5, {{0.5, 0}, {0.5, 1}}},  {7, {{0.5, 0}, {0.5, 1}}},
        {-3, {{0.5, 0}, {0.5, 1}}},
    };
    for (const auto& [orientation, want] : cases) {
        ColorModel model;
        model.orientation = orientation;
        EXPECT_EQ(model.gradientPoints(), want) << orientation.value_or(-99);
    }
}

TEST(ColorModel, SameColorComparesTextCaseBlindAndOrientation) {
    auto entry = [](std::optional<std::vector<std::string>> hexs, std::optional<int> orientation) {
        ColorModel model;
        model.hexs = std::move(hexs);
        model.orientation = orientation;
        return model;
    };
    using Hexs = std::vector<std::string>;
    struct Case {
        ColorModel a, b;
        bool same;
    };
    // The comparison works on text, not on the colour meant: #FFF and #FFFFFF differ, and so do
    // #FFFFFF and #FFFFFFFF. Order and number of the texts count too, and a missing orientation
    // differs from a given one. Two entries without any texts are equal.
    const Case cases[] = {
        {entry(Hexs{"#ff00aa"}, 2), entry(Hexs{"#FF00AA"}, 2), true},
        {entry(Hexs{"#FF00AA"}, 2), entry(Hexs{"#FF00AA"}, std::nullopt), false},
        {entry(std::nullopt, std::nullopt), entry(std::nullopt, std::nullopt), true},
        {entry(Hexs{"#FFF"}, std::nullopt), entry(Hexs{"#FFFFFF"}, std::nullopt), false},
        {entry(Hexs{"#FFFFFF"}, std::nullopt), entry(Hexs{"#FFFFFFFF"}, std::nullopt), false},
        {entry(Hexs{"#000000", "#FFFFFF"}, 3), entry(Hexs{"#FFFFFF", "#000000"}, 3), false},
        {entry(Hexs{"#000000"}, std::nullopt), entry(Hexs{"#000000", "#000000"}, std::nullopt), false},
        {entry(Hexs{"#000000"}, std::nullopt), entry(std::nullopt, std::nullopt), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isSameColor(c.b), c.same) << c.a.toJson().dump() << " vs " << c.b.toJson().dump();
        // Swapping the sides must give the same answer.
        EXPECT_EQ(c.b.isSameColor(c.a), c.same);
    }
    // Name, image and flags take no part.
    auto named = entry(Hexs{"#123456"}, std::nullopt);
    named.name = "x";
    named.image = "y";
    named.isPicker = true;
    EXPECT_TRUE(named.isSameColor(entry(Hexs{"#123456"}, std::nullopt)));
}

TEST(ColorModel, DecodesAndEncodesOnlyTheFieldsGiven) {
    const auto only = ColorModel::fromJson(core::json::parseDocument(R"({"hexs": ["#FF0000"]})"));
    EXPECT_EQ(only.hexs, std::vector<std::string>{"#FF0000"});
    // This tests whether the optionals hold a value, not what the value is, so a decoded isPicker
    // of false would fail here as well.
    EXPECT_FALSE(only.image || only.name || only.orientation || only.isPlaceholder || only.isPicker);
    EXPECT_EQ(only.toJson(), core::json::parseDocument(R"({"hexs": ["#FF0000"]})"));

    const auto full = core::json::parseDocument(
        R"({"hexs": ["#1", "#2"], "image": "i", "name": "n", "orientation": 3, "isPlaceholder": false,
            "isPicker": true})");
    // The explicit false for isPlaceholder has to survive the round trip, so a given false is kept
    // apart from an absent field.
    EXPECT_EQ(ColorModel::fromJson(full).toJson(), full);
}

TEST(ColorModel, TheAppListStartsWithItsThreeFixedRowsAndHasTheTransparentSwatch) {
    const auto list = ColorModel::loadFromLocal();
    // Guards the fixed indices below and asks for at least one entry after the three fixed rows.
    ASSERT_GE(list.size(), 4u);
    EXPECT_FALSE(list[0].isPlaceholder.value_or(false));
    EXPECT_TRUE(list[1].isPicker.value_or(false));
    EXPECT_TRUE(list[2].isPlaceholder.value_or(false));
    const auto transparent = std::find_if(list.begin(), list.end(), [](const ColorModel& model) {
        return model.hexs == std::vector<std::string>{"#00000000"};
    });
    EXPECT_NE(transparent, list.end());
}

TEST(ColorModel, BadFilesGiveAnEmptyList) {
    testkit::TemporaryFolder folder;
    auto write = [&](const char* name, const char* text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned and loaded.
        std::ofstream(folder.path() / name) << text;
        return folder.path() / name;
    };
    EXPECT_TRUE(ColorModel::load(folder.path() / "missing.json").empty());
    EXPECT_TRUE(ColorModel::load(write("text.json", "not json")).empty());
    // Valid JSON is not enough: the top level must be an array, and in the next case hexs must be
    // an array rather than a single text.
    EXPECT_TRUE(ColorModel::load(write("object.json", R"({"hexs": ["#FFFFFF"]})")).empty());
    EXPECT_TRUE(ColorModel::load(write("type.json", R"([{"hexs": "#FFFFFF"}])")).empty());
    // An empty object is a valid entry, since every field is optional.
    EXPECT_EQ(ColorModel::load(write("good.json", R"([{"name": "a"}, {}])")).size(), 2u);
}

TEST(GradientModel, ADiagonalHasItsBandsAlongTheOtherDiagonal) {
    // Black at the top left to white at the bottom right of a 200 × 100 area: the two ends of the other
    // diagonal lie on one band, and the far corner is white.
    GradientModel model{{0, 0}, {1, 1}, {0, 1}, {gfx::Color::black(), gfx::Color::white()}};
    gfx::BitmapContext bitmap(200, 100, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    model.draw(bitmap.context(), {200, 100});
    const auto image = bitmap.makeImage();
    // Half coordinates are pixel centres: (0.5, 0.5) is the first pixel and (199.5, 99.5) the
    // last. The small margins allow for the centres lying just inside the corners.
    EXPECT_LE(testkit::pixelAt(*image, 0.5, 0.5).r, 4);
    EXPECT_GE(testkit::pixelAt(*image, 199.5, 99.5).r, 251);
    const int topRight = testkit::pixelAt(*image, 199.5, 0.5).r;
    const int bottomLeft = testkit::pixelAt(*image, 0.5, 99.5).r;
    EXPECT_NEAR(topRight, bottomLeft, 3);
    // Both corners lie halfway along the corrected gradient, and half of 255 is about 128. With a
    // plain line from corner to corner they would project to 0.8 and 0.2 of the way, roughly 204
    // and 51.
    EXPECT_NEAR(topRight, 128, 6);
}

} // namespace
} // namespace panels
