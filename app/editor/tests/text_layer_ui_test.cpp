/*
 * Checks a text layer as a model, as a placed view and as drawn output. A TextModel goes into the
 * layer's renderData, and renderImage then lays it out and draws the thumbnail; a test working on
 * the bare layer calls it itself, while the view tests go through update. Sizes depend on the
 * editor scale, which is global and fixed by the fixture. The last test compares the screen with
 * the export by the centre of each colour, which does not need matching pixels.
 */
#include <editor/EditorScale.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/Object.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace editor {

namespace {

// Its centre, (200, 200), is the point the transforms work about, and at two pixels a point it
// fills the 800 x 800 bitmap of the export.
const gfx::Rect kFrame{0, 0, 400, 400};

// Three pixels a point for each test. The scale is cleared afterwards because it is global and
// would otherwise change the picture sizes of tests that run later.
class TextLayerTest : public ::testing::Test {
protected:
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }

    host::HeadlessHost host;
};

text::TextModel styledText() {
    text::TextModel model;
    model.title = "Corvane";
    model.fontName = "Inter-Regular";
    model.fontSize = 40;
    return model;
}

// Holds sums while the pixels are gathered and their mean afterwards. With no matching pixel it
// stays at zero, so callers check `count` before trusting the position.
struct Ink {
    double x{0}, y{0};
    int count{0};
};

// Centroid of the pixels `select` picks, in fractions of the image size.
Ink centroid(const gfx::Image& image, const std::function<bool(const std::uint8_t*)>& select) {
    // Converted first, so that a selector can rely on p[0] to p[3] being red, green, blue and
    // alpha whatever the image's own format.
    const auto rgba = image.converted(gfx::Image::Format::RGBA8);
    Ink ink;
    for (int y = 0; y < rgba->pixelHeight(); ++y)
        for (int x = 0; x < rgba->pixelWidth(); ++x)
            if (select(rgba->row(y) + 4 * x)) {
                ink.x += x;
                ink.y += y;
                ++ink.count;
            }
    if (ink.count) {
        // Dividing by the width as well makes images of different sizes comparable: three pixels
        // whose x adds up to 300 in a 200-wide image give 300 / (3 * 200) = 0.5.
        ink.x /= ink.count * double(rgba->pixelWidth());
        ink.y /= ink.count * double(rgba->pixelHeight());
    }
    return ink;
}

} // namespace

TEST_F(TextLayerTest, WrapsAtTheChosenWidthAndSizesThePictureWithPadding) {
    // The edit width wins over the render width and is rounded up, 120.2 to 121. The cases share
    // one layer, so their order counts: the third sets neither width and expects the 121 of the
    // second.
    const struct {
        std::optional<double> editWidth, renderWidth;
        double expected;
    } cases[] = {{std::nullopt, 300, 300}, {120.2, 300, 121}, {std::nullopt, std::nullopt, 121}};
    TextRenderModel layer;
    for (const auto& c : cases) {
        auto model = styledText();
        model.editTextMaxWidth = c.editWidth;
        model.renderTextWidth = c.renderWidth;
        layer.renderData.emplace(model);
        layer.renderImage();
        ASSERT_TRUE(layer.layout());
        EXPECT_EQ(layer.layout()->limit().width, c.expected);
        const auto used = layer.layout()->size();
        const auto size = layer.textSize();
        EXPECT_EQ(layer.renderData->padding, 20);
        // The padding of 20 is added on both sides, hence 40 in each direction.
        EXPECT_DOUBLE_EQ(size.width, used.width + 40);
        EXPECT_DOUBLE_EQ(size.height, used.height + 40);
        ASSERT_TRUE(layer.thumbnailImage());
        EXPECT_EQ(layer.thumbnailImage()->pixelWidth(), int(3 * size.width));
        EXPECT_EQ(layer.thumbnailImage()->pixelHeight(), int(3 * size.height));
        // The fit is measured against the text without its padding: half the used width gives 0.5,
        // and the height of 1000 is too generous to be the limit.
        EXPECT_NEAR(layer.fitScale(used.width / 2, 1000), 0.5, 1e-9);
    }

    // A size that cannot be a picture keeps the previous one.
    const auto previous = layer.thumbnailImage();
    auto broken = styledText();
    broken.fontSize = 4000;
    broken.renderTextWidth = 100000;
    layer.renderData.emplace(broken);
    layer.renderImage();
    EXPECT_EQ(layer.thumbnailImage(), previous);
}

TEST_F(TextLayerTest, FrameFollowsScaleAndTurn) {
    auto view = ui::make<TextRenderView>(kFrame);
    view->update(styledText());
    auto layer = std::dynamic_pointer_cast<TextRenderModel>(view->editRenderModel());
    ASSERT_TRUE(layer);
    // A second update must change the existing model; a new one would leave `layer` pointing at an
    // object the view no longer uses.
    view->update(styledText());
    EXPECT_EQ(view->editRenderModel(), layer);

    // Applied in the order written: scale, quarter turn, then shift. Moving the shift forward
    // would scale and turn it too, and the centre expected below would be wrong.
    const auto trans = gfx::AffineTransform::scale(2, 2)
                           .concatenating(gfx::AffineTransform::rotation(std::numbers::pi / 2))
                           .concatenating(gfx::AffineTransform::translation(15, -25));
    view->setTrans(trans);
    EXPECT_EQ(layer->transform, trans);
    const auto size = layer->textSize();
    EXPECT_NEAR(view->renderBounds().width(), 2 * size.width, 1e-4);
    EXPECT_NEAR(view->renderBounds().height(), 2 * size.height, 1e-4);
    // The bounds are scaled but not turned, while the frame encloses the turned text, so a quarter
    // turn swaps width and height.
    EXPECT_NEAR(view->renderFrame().width(), 2 * size.height, 1e-3);
    EXPECT_NEAR(view->renderFrame().height(), 2 * size.width, 1e-3);
    // Scaling and turning about the centre leave it in place, so only the shift shows: (215, 175).
    EXPECT_NEAR(view->renderFrame().midX(), 200 + 15, 1e-3);
    EXPECT_NEAR(view->renderFrame().midY(), 200 - 25, 1e-3);
}

// A snapshot keeps the data without a layout, and copying it builds the layout again. Equality has
// to ignore the layout, or the snapshot could not equal its source.
TEST_F(TextLayerTest, SnapshotIsNotLaidOutAndRestoreIs) {
    auto view = ui::make<TextRenderView>(kFrame);
    auto model = styledText();
    model.shadow.color = text::TextColorModel{1, {"#000000"}};
    model.shadow.alpha = 1;
    view->update(model);
    auto layer = std::dynamic_pointer_cast<TextRenderModel>(view->editRenderModel());
    auto snapshot = std::dynamic_pointer_cast<TextRenderModel>(layer->saveImageToLocal());
    ASSERT_TRUE(snapshot && snapshot->renderData);
    EXPECT_FALSE(snapshot->layout());
    EXPECT_TRUE(*snapshot == *layer);
    auto restored = std::dynamic_pointer_cast<TextRenderModel>(snapshot->copy());
    ASSERT_TRUE(restored && restored->layout());
    EXPECT_TRUE(*restored == *layer);
    EXPECT_EQ(restored->textSize(), layer->textSize());
    ASSERT_TRUE(restored->thumbnailImage());

    auto copy = view->copy();
    auto copied = std::dynamic_pointer_cast<TextRenderModel>(copy->editRenderModel());
    ASSERT_TRUE(copied && copied->layout() && copied->thumbnailImage());
    EXPECT_EQ(copied->renderData->data, model);
    EXPECT_EQ(copied->transform, layer->transform);
}

TEST_F(TextLayerTest, ScreenAndExportAgreeForAStyledTurnedText) {
    auto view = ui::make<TextRenderView>(kFrame);
    host.window().addSubview(view);
    auto model = styledText();
    model.text.color = text::TextColorModel{2, {"#FF0000", "#0000FF"}};
    model.outline.color = text::TextColorModel{1, {"#00FF00"}};
    model.outline.width = 0.3;
    model.shadow.color = text::TextColorModel{1, {"#FF00FF"}};
    model.shadow.alpha = 1;
    model.shadow.blur = 0.2;
    // 16 points down: clear of the outline's 6-point halo, so the shadow shows in its own colour.
    model.shadow.offsetX = 0.3;
    model.shadow.offsetY = 0.8;
    view->update(model);
    view->setTrans(gfx::AffineTransform::scale(1.5, 1.5)
                       .concatenating(gfx::AffineTransform::rotation(0.3))
                       .concatenating(gfx::AffineTransform::translation(20, 10)));
    // Lets the window lay out and draw the view before its snapshot is taken.
    host.runTurns();
    const auto screen = view->snapshot(2);
    gfx::BitmapContext bitmap(800, 800, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    view->drawIn(bitmap.context());
    const auto exported = bitmap.makeImage();
    ASSERT_TRUE(screen && exported);

    const auto opaque = [](const std::uint8_t* p) { return p[3] > 128; };
    const auto green = [](const std::uint8_t* p) {
        return p[3] > 200 && p[1] > 180 && p[0] < 80 && p[2] < 80;
    };
    // Blue is left open here, as red is in `bluish`, so an opaque magenta pixel of the shadow
    // counts in both.
    const auto reddish = [](const std::uint8_t* p) { return p[3] > 200 && p[0] > 150 && p[1] < 80; };
    const auto bluish = [](const std::uint8_t* p) { return p[3] > 200 && p[2] > 150 && p[1] < 80; };
    // The shadow is blurred and fades out, so a lower alpha is accepted than for the other
    // colours.
    const auto magenta = [](const std::uint8_t* p) {
        return p[3] > 60 && p[0] > 150 && p[2] > 150 && p[1] < 80;
    };
    const std::vector<std::function<bool(const std::uint8_t*)>> selections{opaque, green, reddish, bluish,
                                                                           magenta};
    for (std::size_t i = 0; i < selections.size(); ++i) {
        const auto a = centroid(*screen, selections[i]);
        const auto b = centroid(*exported, selections[i]);
        EXPECT_GT(b.count, 50) << i;
        // A centre taken from a handful of pixels would say little, so more than 50 are required
        // on both sides before the positions are compared.
        ASSERT_GT(a.count, 50) << i;
        ASSERT_GT(b.count, 50) << i;
        // Positions are fractions of the image, so 0.01 allows 8 pixels in the 800-pixel export.
        EXPECT_NEAR(a.x, b.x, 0.01) << i;
        EXPECT_NEAR(a.y, b.y, 0.01) << i;
    }
    // The gradient runs left to right along the text.
    EXPECT_LT(centroid(*screen, reddish).x, centroid(*screen, bluish).x);
}

} // namespace editor
