#include "support/ProgramRun.h"

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <core/FileManager.h>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using hometest::runProgram;

class CorvaneProgram : public ::testing::Test {
protected:
    std::map<std::string, std::string> environment() const {
        return {{"CORVANE_HOME", (folder / "home").string()},
                {"CORVANE_PHOTOS", (folder / "photos").string()}};
    }

    testkit::TemporaryFolder folder;
};

// A new user meets the guide first: its white welcome page with the grey next button at the bottom.
// Having appeared, it is not shown again.
TEST_F(CorvaneProgram, AFirstLaunchShowsTheGuideAndTheNextTheHomeScreen) {
    auto guideFile = folder / "guide.png";
    auto first = runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", guideFile.string()},
                            environment(), {}, folder.path());
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    auto guide = gfx::ImageDecoder::decodeFile(guideFile);
    ASSERT_TRUE(guide);
    EXPECT_TRUE(testkit::pixelNear(**guide, 4 * 3, 320 * 3, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(testkit::pixelNear(**guide, 70 * 3, (844 - 56 - 24) * 3, {241, 241, 244, 255}, 3));

    auto file = folder / "home.png";
    auto run = runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", file.string()}, environment(), {},
                          folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    auto decoded = gfx::ImageDecoder::decodeFile(file);
    ASSERT_TRUE(decoded);
    const std::shared_ptr<gfx::Image>& image = *decoded;
    // 390 × 844 points at scale 3.
    EXPECT_EQ(image->pixelWidth(), 1170);
    EXPECT_EQ(image->pixelHeight(), 2532);
    // The light gradient beside the list (grey 0.95 at the top, white at 640 points).
    EXPECT_TRUE(testkit::pixelNear(*image, 4 * 3, 320 * 3, {248, 248, 248, 255}, 4));
    // The kit row under the create button (0 + 44 + 133 + the 8-point header): the first kit's white
    // container at its left, the gradient between the first two kits.
    double kitTop = 44 + 390.0 * 128 / 375 + 8;
    EXPECT_TRUE(testkit::pixelNear(*image, (16 + 6) * 3, (kitTop + 6) * 3, {255, 255, 255, 255}, 3));
    EXPECT_TRUE(testkit::pixelNear(*image, (16 + 84) * 3, (kitTop + 24) * 3, {246, 246, 246, 255}, 6));
    // The create button's brand gradient.
    auto button = testkit::pixelAt(*image, 195 * 3, (44 + 30) * 3);
    EXPECT_GT(button.b, button.r + 40);
}

TEST_F(CorvaneProgram, WithoutADisplayItSaysSoAndSuggestsTheHeadlessForm) {
    auto run = runProgram({CORVANE_PROGRAM}, environment(), {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                          folder.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.errors.find("--headless --screenshot"), std::string::npos) << run.errors;
}

TEST_F(CorvaneProgram, UnknownArgumentsAreRefused) {
    auto run = runProgram({CORVANE_PROGRAM, "--bogus"}, environment(), {}, folder.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("usage"), std::string::npos);
}

} // namespace
