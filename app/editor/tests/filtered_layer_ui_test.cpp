/*
 * Gives one of two equal cut-out layers a table filter and a brightness change, then reads its
 * colour from a canvas snapshot and from a bitmap filled by drawIn, before and after mirroring.
 * The expected colour comes from running LayerFilter on a small solid picture, which holds both
 * ways of drawing to the same result. The second layer must keep its grey throughout the first
 * comparison. The fixture sets the editor scale that turns picture pixels into points.
 */
#include "support/FilterFixtures.h"

#include <panels/ImageFilter.h>

#include <cutout/CutoutStyleModel.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditRenderModel.h>
#include <editor/EditorScale.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <host/HeadlessHost.h>
#include <testkit/Pixels.h>
#include <ui/Object.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace panels;
using namespace filterfixtures;

namespace {

constexpr double kCanvas = 300;
const gfx::Rect kFrame{0, 0, kCanvas, kCanvas};
// Export bitmap: one canvas point is 2 pixels.
constexpr int kBitmap = 600;
// Turns canvas points into bitmap pixels: 600 / 300 = 2, so the centre at (90, 150) is read at
// (180, 300).
constexpr double k = kBitmap / kCanvas;

class FilteredLayer : public ::testing::Test {
protected:
    // The scale is shared by the whole process, so TearDown clears it again and later tests don't
    // inherit the 3.
    void SetUp() override { editor::setEditorScale(3); }
    void TearDown() override { editor::setEditorScale(std::nullopt); }

    // A cut-out layer over a 300 × 300-pixel picture (100 points at scale 3), moved sideways.
    std::shared_ptr<editor::CutoutImageRenderView> layerView(Rgba colour, double dx) {
        auto picture = solid(300, 300, colour);
        cutout::CutoutStyleModel result(picture, solid(300, 300, {255, 255, 255, 255}), picture);
        auto model = std::make_shared<editor::CutoutEditRenderModel>(result, false);
        auto view = ui::make<editor::CutoutImageRenderView>(model, kFrame);
        // At 100 points wide, a shift of −60 puts the layer from 40 to 140 across and a shift of
        // 60 from 160 to 260, so the two don't overlap.
        view->setTrans(gfx::AffineTransform::translation(dx, 0));
        return view;
    }

    host::HeadlessHost host;
};

testkit::Pixel asPixel(Rgba c) {
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

// A table filter at 0.8 with brightness 0.3 shows on the canvas and in the export; the layer beside it
// stays as it was, and mirroring keeps the filter.
TEST_F(FilteredLayer, ATableAndAdjustmentShowOnTheCanvasAndInTheExport) {
    const Rgba grey{90, 110, 130, 255};
    const EditFilter filter{
        "warm", std::nullopt, 0.8, std::nullopt,
        core::URL::fileURL(std::filesystem::path(CORVANE_LOOKUP_TABLES_DIR) / "warm.png")};
    AdjustParams adjust;
    adjust.brightness = 0.3;
    const auto expected = pixel(*editor::LayerFilter::filtered(solid(4, 4, grey), filter, adjust), 1, 1);
    // The red channel must rise from 90 to above 150, so that the tolerances of 1 and 2 below
    // cannot mistake an unfiltered layer for a filtered one.
    ASSERT_GT(expected[0], grey[0] + 60);

    auto canvas = ui::make<ui::View>(kFrame);
    host.window().addSubview(canvas);
    auto filtered = layerView(grey, -60);
    auto plain = layerView(grey, 60);
    canvas->addSubview(filtered);
    canvas->addSubview(plain);
    filtered->setFilter(nullptr, filter, adjust);

    // Picture centres: 90 and 210 points across, 150 down.
    auto onCanvas = canvas->snapshot(3);
    ASSERT_TRUE(onCanvas);
    EXPECT_TRUE(testkit::pixelNear(*onCanvas, 90, 150, asPixel(expected), 2));
    EXPECT_TRUE(testkit::pixelNear(*onCanvas, 210, 150, asPixel(grey), 1));

    gfx::BitmapContext bitmap(kBitmap, kBitmap, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    filtered->drawIn(bitmap.context());
    plain->drawIn(bitmap.context());
    auto exported = bitmap.makeImage();
    ASSERT_TRUE(exported);
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*exported, int(90 * k), int(150 * k)), asPixel(expected), 2));
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*exported, int(210 * k), int(150 * k)), asPixel(grey), 1));

    filtered->setIsFlip(true);
    auto mirrored = canvas->snapshot(3);
    ASSERT_TRUE(mirrored);
    EXPECT_TRUE(testkit::pixelNear(*mirrored, 90, 150, asPixel(expected), 2));
    // A fresh bitmap, so pixels left from the first export cannot satisfy the check.
    gfx::BitmapContext flippedBitmap(kBitmap, kBitmap, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    filtered->drawIn(flippedBitmap.context());
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*flippedBitmap.makeImage(), int(90 * k), int(150 * k)),
                              asPixel(expected), 2));
}
