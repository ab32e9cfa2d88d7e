/*
 * Draws layers through StickerRenderView into a bitmap and reads single pixels back, to pin where
 * the picture, its shadow, its opacity and its filter land at export size. The last test builds
 * the export outline directly from the layer's pictures and measures its width. The editor scale
 * and the filter stages are global settings, so the fixture sets the scale before a test and
 * clears both after it.
 */
#include "support/LayerFixtures.h"

#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>

#include <panels/ImageFilter.h>

#include <cutout/ContoursHandler.h>
#include <foundation/ImageUtilities.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <host/HeadlessHost.h>
#include <ui/Object.h>

#include <gtest/gtest.h>

namespace editor {

namespace {

using testkit::Pixel;
using testkit::pixelAt;

// 300-point canvas views drawn into 1920-pixel bitmaps: k = 6.4.
constexpr double kCanvas = 300;
constexpr int kBitmap = 1920;
constexpr double k = kBitmap / kCanvas;

class ExportDrawingTest : public ::testing::Test {
protected:
    // The pixel positions below rest on this scale: at 3, a picture 600 pixels wide is 200 points
    // wide on the canvas.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override {
        setEditorScale(std::nullopt);
        panels::ImageFilter::setStages(nullptr);
    }

    std::shared_ptr<StickerRenderModel> layer(std::shared_ptr<gfx::Image> image) {
        return std::make_shared<StickerRenderModel>(
            StickerImageModel{"layer", std::move(image), std::nullopt});
    }

    // The layer's view drawn into the export bitmap.
    std::shared_ptr<gfx::Image> exported(std::shared_ptr<EditRenderModel> model, int pixels = kBitmap) {
        // The view stays 300 points wide whatever the bitmap's size, so the bitmap sets the scale:
        // 1920 pixels give 6.4 per point, 960 give 3.2 and 300 give 1.
        auto view = ui::make<StickerRenderView>(gfx::Rect{0, 0, kCanvas, kCanvas});
        view->setRenderModel(std::move(model));
        gfx::BitmapContext bitmap(pixels, pixels, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
        view->drawIn(bitmap.context());
        return bitmap.makeImage();
    }

    host::HeadlessHost host;
};

// Turns every pixel green.
class GreenStages : public panels::ImageFilterStages {
public:
    bool answer{true};
    std::shared_ptr<gfx::Image> customFilterOutput(std::string_view, double,
                                                   const gfx::Image& image) override {
        // A null result stands for a stage that failed; the filter test switches answer off to
        // reach the fallback.
        return answer ? fixtures::solid(image.pixelWidth(), image.pixelHeight(), testkit::green) : nullptr;
    }
    std::shared_ptr<gfx::Image> lookupFilterOutput(const core::URL&, double, const gfx::Image&) override {
        return nullptr;
    }
    std::shared_ptr<gfx::Image> adjustFilterOutput(const panels::AdjustParams&, const gfx::Image&) override {
        return nullptr;
    }
};

} // namespace

TEST_F(ExportDrawingTest, AnOpaqueLayerAtHalfOpacityIsACentredSquare) {
    auto model = layer(fixtures::solid(600, 600));
    model->opacity = 0.5;
    const auto image = exported(model);
    // 600 px at s = 3 are 200 points, 1280 pixels, from 320 to 1600.
    for (auto [x, y] : {std::pair{322.0, 322.0}, {960.0, 960.0}, {1597.0, 1200.0}}) {
        // These samples lie 2 or 3 pixels inside the edges and the ones further down 3 pixels
        // outside, so a square that is shifted or wrongly scaled by more than that fails.
        const auto pixel = pixelAt(*image, x, y);
        // Half of 255 is 127.5, hence 128 give or take 1. The bitmap is premultiplied, so a red of
        // 255 at this alpha means pixelAt gives the colour with the alpha divided out.
        EXPECT_NEAR(pixel.a, 128, 1) << x << "," << y;
        EXPECT_EQ(pixel.r, 255);
    }
    for (auto [x, y] : {std::pair{317.0, 960.0}, {1603.0, 960.0}, {960.0, 317.0}, {960.0, 1603.0}})
        EXPECT_EQ(pixelAt(*image, x, y).a, 0) << x << "," << y;

    // A model without a picture leaves the bitmap transparent.
    EXPECT_EQ(pixelAt(*exported(std::make_shared<StickerRenderModel>(std::nullopt), 300), 150, 150).a, 0);
}

TEST_F(ExportDrawingTest, TheShadowKeepsItsOffsetWhenTheLayerIsFlipped) {
    // Two different halves make the flip visible: the colours at 400 and 1500 swap.
    const auto halves =
        fixtures::makeImage(600, 600, [](int x, int) { return x < 300 ? testkit::red : testkit::blue; });
    for (bool flip : {false, true}) {
        auto model = layer(halves);
        model->isFlip = flip;
        model->shadowColor = gfx::Color::black();
        model->shadowDegree = 1;
        model->shadowBlur = 0;
        const auto image = exported(model);
        // The flip mirrors the picture in place.
        EXPECT_EQ(pixelAt(*image, 400, 960), flip ? testkit::blue : testkit::red) << flip;
        EXPECT_EQ(pixelAt(*image, 1500, 960), flip ? testkit::red : testkit::blue) << flip;
        // The shadow lies 14 × k = 89.6 px right and down.
        const double offset = 14 * k;
        // The shadow's right edge is at 1600 + 89.6 = 1689.6, so 4 pixels before it is black and 4
        // pixels after it is empty. A shadow mirrored along with the picture would fall to the
        // left and leave both this point and the strip at 1640 empty.
        EXPECT_EQ(pixelAt(*image, 1600 + offset - 4, 960), testkit::black) << flip;
        EXPECT_EQ(pixelAt(*image, 1600 + offset + 4, 960).a, 0) << flip;
        EXPECT_EQ(pixelAt(*image, 960, 1600 + offset - 4), testkit::black) << flip;
        // At x = 1640 the picture has ended and the shadow is alone. Its top edge is at 320 + 89.6
        // = 409.6, between the two samples.
        EXPECT_EQ(pixelAt(*image, 1640, 320 + offset - 4).a, 0) << flip;
        EXPECT_EQ(pixelAt(*image, 1640, 320 + offset + 4), testkit::black) << flip;
    }
}

TEST_F(ExportDrawingTest, OpacityAppliesToTheWholeGroupOnce) {
    // Where the picture covers its shadow, opacity applied to the two separately would add up: 1 -
    // 0.5 × 0.85 = 0.575, an alpha of about 147 in place of 128.
    auto model = layer(fixtures::solid(600, 600));
    model->opacity = 0.5;
    model->shadowColor = gfx::Color::black();
    model->shadowBlur = 0;
    // k = 3.2: the picture spans 160 to 800 pixels, its shadow 44.8 pixels further.
    const auto image = exported(model, 960);
    // Shadow alone: its strength 0.3 inside the group, then the group's 0.5.
    EXPECT_NEAR(pixelAt(*image, 820, 820).a, 0.5 * 0.3 * 255, 2);
    // The picture over its shadow: one layer at 0.5.
    EXPECT_NEAR(pixelAt(*image, 750, 750).a, 128, 1);
}

TEST_F(ExportDrawingTest, TheFilterRunsAtExportAndFallsBackToThePicture) {
    auto stages = std::make_shared<GreenStages>();
    panels::ImageFilter::setStages(stages);
    auto model = layer(fixtures::solid(600, 600));
    model->filter = panels::EditFilter{"green", std::nullopt, 1, "green", std::nullopt};
    EXPECT_EQ(pixelAt(*exported(model, 300), 150, 150), testkit::green);
    stages->answer = false;
    // Without an output from the stage the export draws the plain picture, not an empty layer.
    EXPECT_EQ(pixelAt(*exported(model, 300), 150, 150), testkit::red);
}

TEST_F(ExportDrawingTest, TheExportOutlineIsScaledByTheImageScale) {
    // 2880 px wide: imageScale 4 at s = 3.
    auto model = layer(fixtures::solid(2880, 200));
    ASSERT_EQ(model->imageScale(), 4);
    const int margin = 420;
    // The outline reaches beyond the picture's edge, so the picture gets a transparent margin
    // first, and the positions below are offset by it.
    const auto padded = foundation::ImageUtilities::padded(model->originalImage(), margin);
    const BorderBuilder builder{std::make_shared<cutout::ContoursHandler>(padded), padded};
    const auto border = model->pictures().makeHDBorderImage(builder, panels::BorderStyle::single,
                                                            {gfx::Color::white()}, 0.3, model->imageScale());
    ASSERT_TRUE(border);
    // Across the top edge: a band of 4 × 86.4 × 0.3 = 103.68 px.
    int covered = 0;
    // Walks down the column through the middle of the top edge, 100 rows to either side, and
    // counts rows at least half opaque. The expected 104 rows exceed one side's 100, so the band
    // has to cover both sides of the edge.
    for (int y = margin - 100; y < margin + 100; ++y)
        covered += pixelAt(*border, margin + 1440, y + 0.5).a >= 128;
    EXPECT_NEAR(covered, 103.7, 1);
    // The clear style has no outline to draw and gives null.
    EXPECT_FALSE(model->pictures().makeHDBorderImage(builder, panels::BorderStyle::clear,
                                                     {gfx::Color::white()}, 0.3, model->imageScale()));
}

} // namespace editor
