// The cutout screen on a real photograph with the app's own segmentation models: the automatic cutout
// must clear the backdrop and keep the person, and the models load once per process however many
// screens cut photos. The screen is also written out as PNG files beside the test program at each stage
// (opened, cut out, after an eraser stroke, preview), for review.
#include "support/AutoCutoutFixture.h"

#include <components/HelpTipsViewController.h>
#include <foundation/BaseButton.h>

#include <OrlinSegmentation/SegMat.h>

#include <gfx/ImageDecoder.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace cutout::screentest {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

const std::filesystem::path kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

class RealModelTest : public AutoCutoutTest {
protected:
    RealModelTest() {
        // The screen's own segmentation, with the models beside the library.
        AICutout::setCoreMLManagerFactory({});
        defaults->setBool(CutoutController::kHasShowCutoutGuide1, true);
    }

    // Mean alpha of the bitmap over the square of `side` pixels whose top-left corner is (x, y).
    double meanAlpha(int x, int y, int side) {
        auto* util = screen->canvas().eraserUtil();
        const auto bytes = util->bitmapData();
        double sum = 0;
        for (int row = y; row < y + side; ++row)
            for (int column = x; column < x + side; ++column)
                sum +=
                    bytes[(std::size_t(row) * std::size_t(util->pixelsWide()) + std::size_t(column)) * 4 + 3];
        return sum / (side * side);
    }

    void writeScreen(const std::string& stage) {
        const auto file = std::filesystem::current_path() / ("cutout_astronaut_" + stage + ".png");
        EXPECT_TRUE(snapshot(file)) << file;
    }
};

TEST_F(RealModelTest, TheSecondAndThirdCutoutsOfAProcessNeverLoadTheModelsAgain) {
    if (!std::filesystem::exists(kAstronaut)) {
        if (inCi())
            FAIL() << "missing " << kAstronaut << " (Debian package python3-skimage)";
        GTEST_SKIP() << "missing " << kAstronaut << " (Debian package python3-skimage)";
    }
    auto photo = gfx::ImageDecoder::decodeFile(kAstronaut).valueOr(nullptr);
    ASSERT_TRUE(photo);
    // As the program does after its first frame; the first screen's request then waits for this load.
    CoreMLManager::preloadSegmentation();
    for (int cutout = 1; cutout <= 3; ++cutout) {
        SCOPED_TRACE("cutout " + std::to_string(cutout));
        CutoutStyleModel made(photo);
        made.isNeedAi = true;
        openNow(std::move(made));
        ASSERT_TRUE(runUntil([&] { return screen->aiCutout().quickAIImage() != nullptr; }, 180))
            << "no mask came from the segmentation (are the models built? run scripts/setup)";
        // One load in the whole process, whichever screen or test came first.
        EXPECT_EQ(SegMat::seg_matting_load_count(), 1);
        close();
    }
}

TEST_F(RealModelTest, TheDeviceCutoutClearsTheBackdropAndKeepsTheFace) {
    if (!std::filesystem::exists(kAstronaut)) {
        if (inCi())
            FAIL() << "missing " << kAstronaut << " (Debian package python3-skimage)";
        GTEST_SKIP() << "missing " << kAstronaut << " (Debian package python3-skimage)";
    }
    auto photo = gfx::ImageDecoder::decodeFile(kAstronaut).valueOr(nullptr);
    ASSERT_TRUE(photo);
    CutoutStyleModel made(photo);
    made.isNeedAi = true;
    open(std::move(made));
    writeScreen("1_opened");

    ASSERT_TRUE(runUntil([&] { return screen->aiCutout().quickAIImage() != nullptr; }, 180))
        << "no mask came from the segmentation (are the models built? run scripts/setup)";
    for (int i = 0; i < 20 && screen->aiCutout().aiLoadingView(); ++i)
        advance(0.5);
    writeScreen("2_cut_out");

    auto* util = screen->canvas().eraserUtil();
    const int width = util->pixelsWide(), height = util->pixelsHigh();
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 512);
    // The backdrop: both top corners and a patch right of the head. The held helmet touches the
    // bottom and right edges, so the bottom corners are not looked at.
    EXPECT_LT(meanAlpha(0, 0, 16), 32);
    EXPECT_LT(meanAlpha(width - 16, 0, 16), 32);
    EXPECT_LT(meanAlpha(int(0.61 * width), int(0.06 * height), 16), 32);
    // The face.
    EXPECT_GT(meanAlpha(int(0.44 * width) - 8, int(0.23 * height) - 8, 16), 200);

    // An eraser stroke across the face, then the preview.
    choose(CutoutMenuType::eraser);
    const gfx::Rect canvas =
        screen->views().gestureView().convert(screen->views().gestureView().bounds(), nullptr);
    const double y = canvas.minY() + canvas.size.height * 0.3;
    trace({{canvas.minX() + canvas.size.width * 0.3, y},
           {canvas.minX() + canvas.size.width * 0.45, y},
           {canvas.minX() + canvas.size.width * 0.6, y}});
    settle();
    writeScreen("3_erased");
    tap(screen->views().previewButton());
    settle();
    writeScreen("4_preview");
}

} // namespace
} // namespace cutout::screentest
