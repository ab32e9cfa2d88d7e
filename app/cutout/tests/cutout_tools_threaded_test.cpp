// The one-finger tools without the screen: what their strokes do to the mask and which become steps.
#include <cutout/AutoFillTool.h>
#include <cutout/EraserTool.h>
#include <cutout/EraserUtil.h>
#include <cutout/LassoTool.h>
#include <cutout/MagicTool.h>
#include <cutout/MaskCanvas.h>
#include <cutout/RepairTool.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace cutout {

namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// 128 × 64 pixels, red on the left half and blue on the right; the mask bitmap is four times as large.
constexpr int kPhotoWidth = 128;
constexpr int kPhotoHeight = 64;
constexpr double kToBitmap = 4;

std::shared_ptr<gfx::Image> halvesPhoto() {
    std::vector<std::uint8_t> pixels(std::size_t(kPhotoWidth) * kPhotoHeight * 4);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            std::uint8_t* pixel = pixels.data() + (std::size_t(y) * kPhotoWidth + std::size_t(x)) * 4;
            pixel[0] = x < kPhotoWidth / 2 ? 255 : 0;
            pixel[1] = 0;
            pixel[2] = x < kPhotoWidth / 2 ? 0 : 255;
            pixel[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, kPhotoWidth, kPhotoHeight, std::move(pixels));
}

class CutoutToolsTest : public ::testing::Test {
protected:
    CutoutToolsTest() { canvas.reset(gfx::Size{double(kPhotoWidth), double(kPhotoHeight)}); }
    ~CutoutToolsTest() override {
        core::RunLoop::main().runUntil([this] { return canvas.history().pendingWrites() == 0; }, 20);
    }

    std::size_t steps() const { return canvas.history().stepUtil().count(); }
    // The mask's alpha at a photo pixel.
    int alphaAtPhoto(double x, double y) {
        auto& bitmap = *canvas.eraserUtil();
        const auto bytes = bitmap.bitmapData();
        const std::size_t index =
            (std::size_t(y * kToBitmap) * std::size_t(bitmap.pixelsWide()) + std::size_t(x * kToBitmap)) * 4;
        return bytes[index + 3];
    }
    std::vector<std::uint8_t> bytes() {
        const auto span = canvas.eraserUtil()->bitmapData();
        return {span.begin(), span.end()};
    }

    MaskCanvas canvas;
    const std::shared_ptr<gfx::Image> photo = halvesPhoto();
};

TEST_F(CutoutToolsTest, TheEraserRemovesAlongItsSegmentsAndRepairBringsItBackEachAStep) {
    EraserTool eraser(canvas);
    RepairTool repair(canvas);
    EXPECT_FALSE(eraser.isRepair());
    EXPECT_TRUE(repair.isRepair());
    ASSERT_EQ(steps(), 1u);

    eraser.begin(2);
    // The first point only records where the stroke starts.
    ASSERT_TRUE(eraser.moveTo({20 * kToBitmap, 32 * kToBitmap}, 40, 2));
    EXPECT_EQ(alphaAtPhoto(20, 32), 255);
    const auto shown = eraser.moveTo({100 * kToBitmap, 32 * kToBitmap}, 40, 2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(alphaAtPhoto(60, 32), 0);
    EXPECT_EQ(alphaAtPhoto(60, 2), 255);
    EXPECT_TRUE(eraser.end());
    EXPECT_EQ(steps(), 2u);

    repair.begin(2);
    repair.moveTo({20 * kToBitmap, 32 * kToBitmap}, 40, 2);
    repair.moveTo({100 * kToBitmap, 32 * kToBitmap}, 40, 2);
    EXPECT_EQ(alphaAtPhoto(60, 32), 255);
    EXPECT_TRUE(repair.end());
    EXPECT_EQ(steps(), 3u);

    // Undo gives back the erased mask the eraser's step kept.
    ASSERT_TRUE(canvas.undo().moved);
    EXPECT_EQ(alphaAtPhoto(60, 32), 0);
}

TEST_F(CutoutToolsTest, ABrushStrokeThatChangedNoPixelIsNoStep) {
    const auto before = bytes();
    for (const bool repairing : {false, true}) {
        SCOPED_TRACE(repairing ? "repair" : "eraser");
        std::unique_ptr<BrushTool> brush;
        if (repairing)
            brush = std::make_unique<RepairTool>(canvas);
        else
            brush = std::make_unique<EraserTool>(canvas);
        // A tap, a finger that never moved, and (for repair) painting back what was never removed.
        brush->begin(2);
        brush->moveTo({200, 100}, 40, 2);
        brush->moveTo({200, 100}, 40, 2);
        if (repairing)
            brush->moveTo({300, 100}, 40, 2);
        EXPECT_FALSE(brush->end());
        EXPECT_EQ(steps(), 1u);
        EXPECT_EQ(bytes(), before);
    }
}

TEST_F(CutoutToolsTest, TheLassoKeepsItsInsideAndAlwaysMakesAStep) {
    LassoTool lasso(canvas);
    for (std::size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Canvas points at a quarter of the bitmap's pixels.
        lasso.begin({25, 16});
        lasso.lineTo({75, 16});
        lasso.lineTo({75, 48});
        lasso.lineTo({25, 48});
        const auto clipped = lasso.finish(gfx::AffineTransform::scale(kToBitmap, kToBitmap));
        ASSERT_TRUE(clipped);
        EXPECT_EQ(alphaAtPhoto(50, 32), 255);
        EXPECT_EQ(alphaAtPhoto(10, 32), 0);
        EXPECT_EQ(alphaAtPhoto(50, 60), 0);
        EXPECT_EQ(alphaAtPhoto(100, 32), 0);
        // The same outline again removes nothing, and is a step all the same.
        EXPECT_EQ(steps(), 1 + round);
    }
}

TEST_F(CutoutToolsTest, TheMagicBrushRemovesTheSimilarColourUnderItOnlyOnceItsFinderIsBuilt) {
    auto magic = std::make_shared<MagicTool>(canvas);
    magic->begin();
    EXPECT_FALSE(magic->eraseAt({32, 32}, 8));
    EXPECT_FALSE(magic->end());
    EXPECT_EQ(steps(), 1u);

    magic->prepare(photo, canvas.image());
    ASSERT_NE(magic->magicMaskBuilder(), nullptr);
    magic->begin();
    const auto erased = magic->eraseAt({32, 32}, 8);
    ASSERT_TRUE(erased);
    ASSERT_TRUE(*erased);
    EXPECT_EQ(alphaAtPhoto(32, 32), 0);
    EXPECT_EQ(alphaAtPhoto(100, 32), 255);
    EXPECT_TRUE(magic->end());
    EXPECT_EQ(steps(), 2u);

    // A finder built from the new cut-out finds nothing where the region went: no change, no step.
    magic->prepare(photo, canvas.image());
    magic->begin();
    EXPECT_FALSE(magic->eraseAt({32, 32}, 8));
    EXPECT_FALSE(magic->end());
    EXPECT_EQ(steps(), 2u);
}

TEST_F(CutoutToolsTest, TheAutoFillRemovesTheConnectedColourAndFindsNothingInAClearMask) {
    AutoFillTool autoFill(canvas);
    const auto filled = autoFill.fill(photo, canvas.image(), {32, 32}, 25);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(*filled);
    for (const double x : {2.0, 32.0, 60.0})
        EXPECT_EQ(alphaAtPhoto(x, 32), 0) << x;
    EXPECT_EQ(alphaAtPhoto(32, 2), 0);
    EXPECT_EQ(alphaAtPhoto(70, 32), 255);
    EXPECT_EQ(alphaAtPhoto(120, 60), 255);
    EXPECT_EQ(steps(), 2u);

    const auto before = bytes();
    EXPECT_FALSE(autoFill.fill(photo, canvas.image(), {32, 32}, 25));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(steps(), 2u);
}

} // namespace

} // namespace cutout
