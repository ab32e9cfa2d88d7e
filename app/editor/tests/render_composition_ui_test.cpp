/*
 * Renders compositions into bitmaps and checks size, opacity and single pixels: which sizes give
 * no image, when the result has alpha, how gradient, background image and layers stack, and what
 * survives a layer that fails to draw. Most tests hand live views to renderComposition; the last
 * also renders a snapshot of the same models and expects the same pixels. The fixture fixes the
 * editor scale at 3, on which the expected pixel positions rest. Layer tests use 200 × 100 views
 * and 400 × 200 bitmaps, so one point covers two pixels.
 */
#include "support/LayerFixtures.h"

#include <editor/CompositionSnapshot.h>
#include <editor/EditorScale.h>
#include <editor/RenderComposition.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <text/TextModel.h>

#include <gfx/Context.h>
#include <gfx/Font.h>

#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/GradientLayer.h>

#include <testkit/TestFonts.h>

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using testkit::pixelAt;
using Views = std::vector<std::shared_ptr<ui::View>>;

class RenderCompositionTest : public ::testing::Test {
protected:
    // At scale 3 a sticker picture of 150 pixels is 50 points wide, the size the layer tests count
    // on. TearDown clears the value again so that it does not carry over into other tests.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }

    // The caller owns the layer. Where .get() is called on the returned temporary, the layer lives
    // until the end of that whole expression, which covers the render call.
    std::shared_ptr<ui::GradientLayer> gradient(std::vector<gfx::Color> colors, bool hidden = false) {
        auto layer = ui::make<ui::GradientLayer>();
        layer->setColors(std::move(colors));
        layer->setHidden(hidden);
        return layer;
    }

    // As a member it is built before SetUp runs and outlives TearDown, so it is there for the
    // views and layers made in the tests.
    host::HeadlessHost host;
    const gfx::Color red = gfx::Color::rgb(1, 0, 0);
    const gfx::Color blue = gfx::Color::rgb(0, 0, 1);
};

TEST_F(RenderCompositionTest, SizesWithoutPixelsGiveNothing) {
    // A width of 0.6 is positive but truncates to 0 pixels, so it counts as empty just like zero
    // and negative sizes.
    for (auto [w, h] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {100.0, 0.0}, {0.6, 100.0}, {-5.0, 10.0}})
        EXPECT_FALSE(renderComposition(nullptr, nullptr, {}, w, h)) << w << "x" << h;
    // 10.9 gives 10, where rounding would give 11.
    const auto truncated = renderComposition(nullptr, nullptr, {}, 10.9, 20.2);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->pixelWidth(), 10);
    EXPECT_EQ(truncated->pixelHeight(), 20);
}

TEST_F(RenderCompositionTest, TheFormatFollowsTheGradientAndTheImage) {
    const auto translucentImage = fixtures::solid(4, 4, {0, 255, 0, 128});
    const auto opaqueImage = gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1,
                                                    std::vector<std::uint8_t>{0, 255, 0, 255}, 0, true);
    // These two asserts pin the premise of the table: alpha 128 must count as having alpha, and
    // the other image must not.
    ASSERT_TRUE(translucentImage->hasAlpha());
    ASSERT_FALSE(opaqueImage->hasAlpha());
    struct Case {
        const char* name;
        std::shared_ptr<ui::GradientLayer> gradient;
        std::shared_ptr<gfx::Image> image;
        bool opaque;
    };
    // The result is opaque as soon as one background part covers it fully: a shown gradient whose
    // stops are all opaque, or an opaque image. A hidden gradient or one without colours does not
    // count, and a translucent part does not undo an opaque one.
    const Case cases[] = {
        {"nothing", nullptr, nullptr, false},
        {"hidden opaque gradient", gradient({red, red}, true), nullptr, false},
        {"half-transparent stop", gradient({red, blue.withAlphaComponent(0.5)}), nullptr, false},
        {"opaque gradient", gradient({red, blue}), nullptr, true},
        {"opaque gradient, translucent image", gradient({red, blue}), translucentImage, true},
        {"opaque image", nullptr, opaqueImage, true},
        {"translucent gradient, opaque image", gradient({red.withAlphaComponent(0.2), red}), opaqueImage,
         true},
        {"empty gradient", gradient({}), nullptr, false},
    };
    for (const auto& c : cases) {
        const auto image = renderComposition(c.image, c.gradient.get(), {}, 40, 30);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->hasAlpha(), !c.opaque) << c.name;
    }

    // Nothing drawn stays transparent; a hidden gradient is not drawn.
    EXPECT_EQ(pixelAt(*renderComposition(nullptr, nullptr, {}, 40, 30), 20, 15).a, 0);
    EXPECT_EQ(pixelAt(*renderComposition(nullptr, gradient({red, red}, true).get(), {}, 40, 30), 20, 15).a,
              0);
    // A shown one fills the bitmap, top to bottom.
    const auto shown = renderComposition(nullptr, gradient({red, blue}).get(), {}, 40, 100);
    // Half a pixel from the edge the blend has moved 0.5 %, about 1.3 of 255 levels, well within
    // the tolerance of 6.
    EXPECT_TRUE(testkit::pixelNear(*shown, 20, 0.5, testkit::red, 6));
    EXPECT_TRUE(testkit::pixelNear(*shown, 20, 99.5, testkit::blue, 6));
}

TEST_F(RenderCompositionTest, TheBackgroundImageIsStretchedOnceOverTheGradient) {
    // 2 × 1: red left, blue right, half transparent.
    const auto halves = fixtures::makeImage(2, 1, [](int x, int) {
        return x == 0 ? testkit::Pixel{255, 0, 0, 128} : testkit::Pixel{0, 0, 255, 128};
    });
    // The white gradient makes the blend countable: red at alpha 128 over white keeps red at 255
    // and brings blue to 255 × 127 / 255 = 127. A second coat of the image would bring it down to
    // about 63 and fail.
    const auto image =
        renderComposition(halves, gradient({gfx::Color::white(), gfx::Color::white()}).get(), {}, 100, 50);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->hasAlpha());
    // Stretched, not tiled: the left quarter and the left half's inner edge are reddish, the right blueish.
    for (double x : {2.0, 20.0}) {
        // Each source pixel covers 50 of the 100 columns, so 2 and 20 lie in the red half and 80
        // and 98 in the blue one.
        const auto pixel = pixelAt(*image, x, 25);
        EXPECT_NEAR(pixel.r, 255, 3) << x;
        EXPECT_NEAR(pixel.b, 127, 3) << x;
    }
    for (double x : {80.0, 98.0}) {
        const auto pixel = pixelAt(*image, x, 25);
        EXPECT_NEAR(pixel.b, 255, 3) << x;
        EXPECT_NEAR(pixel.r, 127, 3) << x;
    }
}

TEST_F(RenderCompositionTest, LayersDrawBottomFirstAndOtherViewsAreSkipped) {
    // The translation counts from the middle of the view, so x = 0 would centre the square.
    auto layer = [&](testkit::Pixel colour, double x) {
        auto model = std::make_shared<StickerRenderModel>(
            StickerImageModel{"s", fixtures::solid(150, 150, colour), {}});
        model->transform = gfx::AffineTransform::translation(x, 0);
        auto view = ui::make<StickerRenderView>(gfx::Rect{0, 0, 200, 100});
        view->setRenderModel(model);
        return view;
    };
    // 50-point squares: red centred at −10, blue centred at +10 over it; a plain view in between.
    auto plain = ui::make<ui::View>(gfx::Rect{0, 0, 200, 100});
    // White, so that it would show if it were drawn: it comes after red in the list and would
    // cover the pixel at 150.
    plain->setBackgroundColor(gfx::Color::white());
    const Views views{layer(testkit::red, -10), plain, layer(testkit::blue, 10)};
    const auto image = renderComposition(nullptr, nullptr, views, 400, 200);
    ASSERT_TRUE(image);
    // k = 2: red spans 130..230, blue 170..270 pixels.
    EXPECT_EQ(pixelAt(*image, 150, 100), testkit::red);
    // Column 200 lies in both squares; blue wins because it comes later in the list.
    EXPECT_EQ(pixelAt(*image, 200, 100), testkit::blue);
    EXPECT_EQ(pixelAt(*image, 250, 100), testkit::blue);
    EXPECT_EQ(pixelAt(*image, 100, 100).a, 0);
    EXPECT_EQ(pixelAt(*image, 300, 100).a, 0);
}

// A sticker whose drawing leaves the context in error (a transform without an inverse), as an unforeseen
// failure of any layer would.
class BrokenDrawingModel : public StickerRenderModel {
public:
    using StickerRenderModel::StickerRenderModel;
    // Save and restore are balanced, so no changed transform is left behind; what stays is the
    // error from scaling to zero.
    void drawOnCanvas(gfx::Context& context, gfx::Size) const override {
        context.save();
        context.scale(0, 0);
        context.fillRect({0, 0, 10, 10});
        context.restore();
    }
    // The copy has to be of this class too, or the snapshot would hold an ordinary sticker and its
    // export would never meet the failure.
    std::shared_ptr<const EditRenderModel> exportCopy() const override {
        return std::make_shared<BrokenDrawingModel>(StickerImageModel{"b", fixtures::solid(4, 4, {}), {}});
    }
};

// A layer that would leave the drawing in error between two pictures: both pictures are kept, in the
// export from the canvas's views and in the one from a snapshot of the document.
TEST_F(RenderCompositionTest, ALayerThatLeavesTheDrawingInErrorLeavesThePicturesAroundIt) {
    const auto wide = gfx::Font::registerFont(testkit::testFont("wide-2000-em.ttf"));
    ASSERT_TRUE(wide);
    auto picture = [&](testkit::Pixel colour, double x) {
        auto model = std::make_shared<StickerRenderModel>(
            StickerImageModel{"s", fixtures::solid(150, 150, colour), {}});
        model->transform = gfx::AffineTransform::translation(x, 0);
        return model;
    };
    struct Case {
        const char* name;
        // A factory rather than a finished model, so that the layer is built inside the loop, when
        // its case runs.
        std::function<std::shared_ptr<EditRenderModel>()> between;
    };
    const std::vector<Case> cases{
        {"a text in glyphs 2,000 em across",
         [&] {
             auto model = std::make_shared<TextRenderModel>();
             text::TextModel words;
             words.title = "ABCD";
             // The name the font was registered under; the ASSERT above makes the dereference
             // valid.
             words.fontName = *wide;
             words.fontSize = 17;
             words.text.color.hexs = {"#00FF00"};
             model->renderData.emplace(words);
             model->renderImage();
             return model;
         }},
        {"a layer whose drawing fails",
         [] {
             return std::make_shared<BrokenDrawingModel>(
                 StickerImageModel{"b", fixtures::solid(4, 4, {}), {}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Red centred at −50 points, blue at +50, the layer under test between them.
        const std::vector<std::shared_ptr<EditRenderModel>> models{picture(testkit::red, -50), c.between(),
                                                                   picture(testkit::blue, 50)};
        Views views;
        CompositionSnapshot snapshot;
        // Chosen to match the export from the views: 200 with aspect 2 gives 400 × 200, so the
        // same pixel positions can be checked in both images.
        snapshot.canvas = {200, 100};
        snapshot.aspect = 2;
        snapshot.resolution = 200;
        for (const auto& model : models) {
            // A text model needs its own view class. The broken layer is a sticker model and takes
            // the other branch.
            const bool isText = std::dynamic_pointer_cast<TextRenderModel>(model) != nullptr;
            std::shared_ptr<EditRenderView> view =
                isText ? std::shared_ptr<EditRenderView>(ui::make<TextRenderView>(gfx::Rect{0, 0, 200, 100}))
                       : ui::make<StickerRenderView>(gfx::Rect{0, 0, 200, 100});
            view->setRenderModel(model);
            views.push_back(view);
            // The view keeps the model itself while the snapshot gets a copy, so the two exports
            // draw from separate objects.
            snapshot.layers.push_back(model->exportCopy());
        }
        const struct {
            const char* name;
            std::shared_ptr<gfx::Image> image;
        } exports[] = {{"from the views", renderComposition(nullptr, nullptr, views, 400, 200)},
                       {"from a snapshot", renderComposition(snapshot, nullptr)}};
        for (const auto& drawn : exports) {
            SCOPED_TRACE(drawn.name);
            ASSERT_TRUE(drawn.image);
            // k = 2: red spans 50..150, blue 250..350 pixels.
            EXPECT_EQ(pixelAt(*drawn.image, 100, 100), testkit::red);
            // Blue is drawn after the failing layer and shows that drawing goes on; red, drawn
            // before it, shows that nothing already there is lost.
            EXPECT_EQ(pixelAt(*drawn.image, 300, 100), testkit::blue);
        }
    }
}

} // namespace
} // namespace editor
