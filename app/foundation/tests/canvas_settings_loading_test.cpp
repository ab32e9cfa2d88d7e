/*
 * Checks how a JSON list of canvas sizes becomes CanvasSetting values and what their equality
 * looks at. The loading tests write JSON to a temporary folder, pass the path to
 * loadCanvasSettings and read the result by index, so entries must come back in file order. The
 * equality test builds its settings by hand.
 */
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/ScreenMetrics.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

namespace foundation {

TEST(LoadCanvasSettings, AspectsFromTheFile) {
    testkit::TemporaryFolder folder;
    const auto file = folder.write("aspect.json", R"([
        {"title": "screen", "width": -1, "height": 1},
        {"width": -1, "height": 2},
        {"width": -1, "height": 3},
        {"title": "4:5", "width": 4, "height": 5},
        {"width": 0, "height": 5},
        {"width": 3},
        {"width": 2.5, "height": 1},
        {"width": 16, "height": 9}
    ])");
    const auto settings = loadCanvasSettings(file);
    ASSERT_EQ(settings.size(), 8u);
    const double screen = screenWidth() / screenHeight();
    // A width of -1 gives the screen's aspect for heights 1 and 2 but 1.0 for height 3. A zero
    // width, a missing height and the fractional 2.5 also end at 1.0, while 4 by 5 gives 0.8.
    const double want[] = {screen, screen, 1.0, 0.8, 1.0, 1.0, 1.0, 16.0 / 9};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_DOUBLE_EQ(settings[i].layoutAspect, want[i]) << i;
        EXPECT_EQ(settings[i].type, CanvasSettingType::value);
    }
    EXPECT_EQ(settings[0].titleKey, "screen");
    EXPECT_TRUE(settings[0].title);
    EXPECT_FALSE(settings[1].titleKey);
    EXPECT_FALSE(settings[1].title);
}

TEST(LoadCanvasSettings, AnythingButAnArrayOfObjectsGivesNothing) {
    testkit::TemporaryFolder folder;
    // One bad element rejects the entire list: the second text starts with a valid object, but the
    // 3 after it leaves nothing.
    for (const char* text : {R"({"width": 1})", R"([{"width": 1, "height": 1}, 3])", "not json", "[]"}) {
        const auto file = folder.write("aspect.json", text);
        EXPECT_TRUE(loadCanvasSettings(file).empty()) << text;
    }
    EXPECT_TRUE(loadCanvasSettings(folder / "missing.json").empty());
    // The app's own list loads.
    EXPECT_FALSE(loadCanvasSettings().empty());
}

TEST(LoadCanvasSettings, OptionEquality) {
    CanvasSetting a{0.6, std::nullopt, std::nullopt, nullptr, CanvasSettingType::original, 0.75};
    // Differs from a only in the last member, 0.75 against 1.5, so equality must ignore that
    // member.
    CanvasSetting b{0.6, std::nullopt, std::nullopt, nullptr, CanvasSettingType::original, 1.5};
    EXPECT_TRUE(a == b);
    CanvasSetting square{1, "1:1", "1:1", nullptr, CanvasSettingType::value, std::nullopt};
    auto renamed = square;
    renamed.title = "Square";
    EXPECT_FALSE(square == renamed);
}

} // namespace foundation
