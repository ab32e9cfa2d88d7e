#include "support/ProgramRun.h"
#include "support/Xvfb.h"

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using hometest::runProgram;

std::shared_ptr<gfx::Image> decode(const std::filesystem::path& file) {
    auto decoded = gfx::ImageDecoder::decodeFile(file);
    return decoded ? *decoded : nullptr;
}

// The program in its SDL window on a private X server shows the first screen as the headless form
// renders it.
TEST(CorvaneWindow, TheWindowShowsWhatTheHeadlessFormRenders) {
    std::string why;
    auto xvfb = Xvfb::start(why);
    if (!xvfb) {
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no display for the window test: " << why;
        GTEST_SKIP() << "no display for the window test: " << why;
    }
    testkit::TemporaryFolder folder;
    std::map<std::string, std::string> environment{{"CORVANE_HOME", (folder / "home").string()},
                                                   {"CORVANE_PHOTOS", (folder / "photos").string()}};
    // The first launch shows the guide; the home screen is compared, as later launches show it.
    auto firstRun =
        runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", (folder / "guide.png").string()},
                   environment, {}, folder.path());
    ASSERT_EQ(firstRun.exitCode, 0) << firstRun.errors;
    auto headlessFile = folder / "headless.png";
    auto headlessRun = runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", headlessFile.string()},
                                  environment, {}, folder.path());
    ASSERT_EQ(headlessRun.exitCode, 0) << headlessRun.errors;

    // A later launch in the same home, in the window.
    environment["DISPLAY"] = xvfb->display();
    environment["SDL_VIDEODRIVER"] = "x11";
    // Under the address sanitizer, SDL's X11 back end leaves a D-Bus thread's allocations that the leak
    // checker reports at exit; the program's own leaks are checked by the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    auto windowFile = folder / "window.png";
    auto windowRun = runProgram({CORVANE_PROGRAM, "--screenshot", windowFile.string()}, environment,
                                {"WAYLAND_DISPLAY"}, folder.path());
    ASSERT_EQ(windowRun.exitCode, 0) << windowRun.errors;

    auto headless = decode(headlessFile);
    auto window = decode(windowFile);
    ASSERT_TRUE(headless);
    ASSERT_TRUE(window);
    double headlessScale = headless->pixelWidth() / 390.0;
    double windowScale = window->pixelWidth() / 390.0;
    ASSERT_NEAR(window->pixelHeight() / windowScale, 844, 1);

    // Compared on a grid of points away from edges; text is rasterised at another scale, so a few
    // samples on glyph edges may differ.
    int samples = 0;
    int close = 0;
    for (double y = 6; y < 840; y += 14) {
        for (double x = 6; x < 386; x += 14) {
            auto a = testkit::pixelAt(*headless, x * headlessScale, y * headlessScale);
            auto b = testkit::pixelAt(*window, x * windowScale, y * windowScale);
            ++samples;
            if (testkit::near(a, b, 24))
                ++close;
        }
    }
    EXPECT_GE(close, samples * 95 / 100) << close << " of " << samples << " samples match";
}

} // namespace
