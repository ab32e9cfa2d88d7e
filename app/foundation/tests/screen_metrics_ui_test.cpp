/*
 * Pins down two facts about the screen metrics: they are taken once from the main screen and key
 * window, and a screen counts as small only below 350 points. The host and its insets have to be
 * in place before a metric is first read.
 */
#include <foundation/ScreenMetrics.h>

#include <host/HeadlessHost.h>

#include <gtest/gtest.h>

namespace foundation {

// The metrics are fixed at first use for the whole process: this program's one screen is 350 points wide.
TEST(ScreenMetrics, FrozenAtFirstUseFromTheMainScreenAndKeyWindow) {
    host::HeadlessHost host({350, 700}, 2);
    host.window().setSafeAreaInsets({47, 0, 34, 0});

    EXPECT_FALSE(isSmallScreen());
    EXPECT_DOUBLE_EQ(screenWidth(), 350);
    EXPECT_DOUBLE_EQ(screenHeight(), 700);
    EXPECT_DOUBLE_EQ(screenScale(), 2);
    EXPECT_DOUBLE_EQ(safeAreaTop(), 47);
    EXPECT_DOUBLE_EQ(safeAreaBottom(), 34);
    EXPECT_DOUBLE_EQ(navigationBarHeight, 44);

    // Were the insets read again, top and bottom would now be 20 and 0 instead of 47 and 34.
    host.window().setSafeAreaInsets({20, 0, 0, 0});
    host.window().setFrame({0, 0, 320, 568});
    EXPECT_DOUBLE_EQ(safeAreaTop(), 47);
    EXPECT_DOUBLE_EQ(safeAreaBottom(), 34);
    EXPECT_DOUBLE_EQ(screenWidth(), 350);
    EXPECT_FALSE(isSmallScreen());
}

TEST(ScreenMetrics, SmallScreensAreNarrowerThan350Points) {
    struct Case {
        double width;
        bool small;
    };
    for (const auto& c :
         {Case{320, true}, Case{349.5, true}, Case{350, false}, Case{375, false}, Case{430, false}})
        EXPECT_EQ(isSmallScreenWidth(c.width), c.small) << c.width;
}

} // namespace foundation
