/*
 * Exercises the views that put one layer on the canvas, for stickers, cut-outs and texts, together
 * with the render models behind them. A call on a view changes its model, has the model rebuild
 * the pictures this affects, and shows the result in separate image views for picture, outline and
 * shadow. The layer's transform is applied about the canvas centre, and shadow offsets are kept in
 * the layer's own axes. Some tests read transforms and rebuild counters, others compare pixels of
 * a snapshot or an export. Sizes are in points at a fixed scale of 3, so a picture of 300 pixels
 * is 100 points wide.
 */
#include "support/LayerFixtures.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderView.h>

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <host/HeadlessHost.h>
#include <ui/Object.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace editor {

namespace {

using testkit::Pixel;
using testkit::pixelAt;

// In points. The canvas centre is therefore (150, 150), and at scale 3 the canvas covers 900 × 900
// pixels.
constexpr double kCanvas = 300;
const gfx::Rect kFrame{0, 0, kCanvas, kCanvas};

class LayerViewsTest : public ::testing::Test {
protected:
    // Points are derived from pixels through this global scale; without the pinned value the sizes
    // expected below wouldn't hold. TearDown lifts the override for the tests that follow.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }

    // A sticker view over a 300 × 300-px picture (100 points; with its margin 170 points).
    std::shared_ptr<StickerRenderView> stickerView(std::shared_ptr<gfx::Image> image = fixtures::solid(300,
                                                                                                       300)) {
        auto view = ui::make<StickerRenderView>(kFrame);
        view->setRenderModel(
            std::make_shared<StickerRenderModel>(StickerImageModel{"s", std::move(image), std::nullopt}));
        return view;
    }

    // Owns the window that views are added to when a test takes a snapshot of them.
    host::HeadlessHost host;
};

// The bounding box of the pixels with alpha above 128.
gfx::Rect opaqueBox(const gfx::Image& image) {
    // The conversion fixes the byte order, so the alpha of pixel x is byte 4x + 3 of its row.
    auto straight = image.converted(gfx::Image::Format::RGBA8);
    // The limits start inverted, so the first opaque pixel sets all four. With none found the
    // width comes out negative, the image's width times -1, which a caller can test for.
    int left = straight->pixelWidth(), top = straight->pixelHeight(), right = -1, bottom = -1;
    for (int y = 0; y < straight->pixelHeight(); ++y)
        for (int x = 0; x < straight->pixelWidth(); ++x)
            if (straight->row(y)[4 * x + 3] > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both limits are inclusive, hence the + 1: a single pixel gives a box of 1 × 1.
    return {double(left), double(top), double(right - left + 1), double(bottom - top + 1)};
}

} // namespace

// A square of 170 points turned by 45 degrees has its corners 85 × √2 ≈ 120.2 points from the
// centre. The point 115 above the centre is still inside, while (40, 40) has offsets that add up
// to 220, far beyond the slanted side, although the upright frame around the square, from about
// 29.8 to 270.2, contains it.
TEST_F(LayerViewsTest, TouchesHitOnlyTheTurnedRectangle) {
    auto view = stickerView();
    view->setTrans(gfx::AffineTransform::rotation(std::numbers::pi / 4));
    // A rotation alone leaves the bounds at 170; only the frame around them grows.
    EXPECT_NEAR(view->renderBounds().width(), 170, 1e-9);
    // The corner region of the axis-aligned frame lies outside the turned square.
    const gfx::Point corner{150 - 110, 150 - 110};
    ASSERT_TRUE(view->renderFrame().contains(corner));
    EXPECT_EQ(view->hitTest(corner, nullptr), nullptr);
    EXPECT_EQ(view->hitTest({150, 150}, nullptr), view.get());
    EXPECT_EQ(view->hitTest({150, 150 - 115}, nullptr), view.get());
    view->setHidden(true);
    EXPECT_EQ(view->hitTest({150, 150}, nullptr), nullptr);
    // Without a thumbnail there is no rectangle to hit.
    auto empty = ui::make<StickerRenderView>(kFrame);
    EXPECT_EQ(empty->hitTest({150, 150}, nullptr), nullptr);
}

TEST_F(LayerViewsTest, RenderBoundsScaleTheExtendedThumbnail) {
    auto view = stickerView();
    // Applied from left to right: scale, then turn, then move. The translation comes last, so it
    // is neither scaled nor turned.
    const gfx::AffineTransform trans = gfx::AffineTransform::scale(2, 0.5)
                                           .concatenating(gfx::AffineTransform::rotation(0.3))
                                           .concatenating(gfx::AffineTransform::translation(20, -10));
    view->setTrans(trans);
    // The width is taken from a and c and the height from b and d, so with an uneven scale they
    // depend on the rotation too: here about 325.8 × 129.2. The translation plays no part.
    EXPECT_NEAR(view->renderBounds().width(), 170 * std::hypot(trans.a, trans.c), 1e-9);
    EXPECT_NEAR(view->renderBounds().height(), 170 * std::hypot(trans.b, trans.d), 1e-9);
    EXPECT_EQ(view->editRenderModel()->transform, trans);
    EXPECT_EQ(view->borderImageView()->transform(), trans);
    // The scale lives in the transform alone; the image view keeps its 100 points.
    EXPECT_EQ(view->imageView()->bounds().width(), 100);
}

TEST_F(LayerViewsTest, ShadowMovesFollowTheLayersOwnAxes) {
    auto view = stickerView();
    view->setTrans(gfx::AffineTransform::rotation(std::numbers::pi / 2));
    auto& model = *view->editRenderModel();
    // The offset starts at (14, 14). With the layer turned by a quarter, a drag of (10, 0) on the
    // canvas is (0, -10) in the layer's axes, which leads to (14, 4).
    view->moveShadow(nullptr, 10, 0);
    EXPECT_NEAR(model.translationTransform.tx, 14, 1e-5);
    EXPECT_NEAR(model.translationTransform.ty, 4, 1e-5);

    view->moveShadow3D(nullptr, 0, 20);
    // (u, v) = (20, 0) in the layer: t = (10, 0); H = 170.
    const gfx::AffineTransform bevel{1, 0, -20.0 / 170, 1, 10, 0};
    EXPECT_NEAR(model.bevelTransform.c, bevel.c, 1e-6);
    EXPECT_NEAR(model.bevelTransform.d, 1, 1e-6);
    EXPECT_NEAR(model.bevelTransform.tx, 10, 1e-6);
    EXPECT_NEAR(model.bevelTransform.ty, 0, 1e-6);
    // Slant first, then offset, then the layer's transform. In this order the shadow turns and
    // scales along with its layer.
    EXPECT_EQ(view->shadowImageView()->transform(),
              model.bevelTransform.concatenating(model.translationTransform).concatenating(model.transform));

    // Without an extended thumbnail nothing changes.
    auto empty = ui::make<StickerRenderView>(kFrame);
    empty->setRenderModel(std::make_shared<StickerRenderModel>(std::nullopt));
    empty->moveShadow3D(nullptr, 30, 30);
    EXPECT_TRUE(empty->editRenderModel()->bevelTransform.isIdentity());
}

TEST_F(LayerViewsTest, FlippingMirrorsThePicturesAndKeepsTheTransform) {
    auto view = stickerView();
    auto& model = *view->editRenderModel();
    // The shadow needs a colour to have a picture; set here, it lets the loop below find an image
    // in all three views.
    model.shadowColor = gfx::Color::black();
    view->setBorder(nullptr, panels::BorderStyle::single, {gfx::Color::white()}, 0.3);
    const auto trans = gfx::AffineTransform::translation(5, 6);
    view->setTrans(trans);
    view->setIsFlip(true);
    EXPECT_TRUE(model.isFlip);
    // The mirroring is done through the orientation of the images, so code that reads or changes
    // the transform needn't know about the flip.
    EXPECT_EQ(view->trans(), trans);
    for (const auto& imageView : {view->imageView(), view->borderImageView(), view->shadowImageView()}) {
        ASSERT_TRUE(imageView->image());
        EXPECT_EQ(imageView->image()->orientation(), gfx::Image::Orientation::UpMirrored);
    }
    view->setIsFlip(false);
    EXPECT_EQ(view->imageView()->image()->orientation(), gfx::Image::Orientation::Up);

    // With no model, or a model without a thumbnail, there is no size to divide by and the factor
    // falls back to 1.
    EXPECT_EQ(ui::make<StickerRenderView>(kFrame)->fitScale(100, 100), 1);
    auto noThumbnail = ui::make<StickerRenderView>(kFrame);
    noThumbnail->setRenderModel(std::make_shared<StickerRenderModel>(std::nullopt));
    EXPECT_EQ(noThumbnail->fitScale(100, 100), 1);
    // The smaller ratio wins: min(180 / 100, 60 / 100) = 0.6. It is measured on the 100-point
    // picture, not on the 170 points with the margin.
    EXPECT_DOUBLE_EQ(view->fitScale(180, 60), 0.6);
}

TEST_F(LayerViewsTest, PanelCallsRebuildOnlyWhatTheyChange) {
    auto view = stickerView();
    auto& model = *view->editRenderModel();
    view->setShadowColor(nullptr, gfx::Color::black());
    // Read after the shadow has its colour, so the work done for that isn't charged to the border
    // calls.
    auto counts = model.rebuildCounts();

    view->setBorder(nullptr, panels::BorderStyle::single, {gfx::Color::white()}, 0.3);
    EXPECT_EQ(model.rebuildCounts().silhouettes, counts.silhouettes + 1);
    const auto outline = model.borderImage();
    ASSERT_TRUE(outline);
    // A new width changes the outline's shape, so outline and silhouette are both made again. A
    // new colour leaves the shape alone and the silhouette count with it.
    view->setBorderWidth(nullptr, 0.6);
    EXPECT_NE(model.borderImage(), outline);
    EXPECT_EQ(model.rebuildCounts().silhouettes, counts.silhouettes + 2);
    view->setBorderColors(nullptr, {gfx::Color::rgb(1, 0, 0)});
    EXPECT_EQ(model.rebuildCounts().silhouettes, counts.silhouettes + 2);
    EXPECT_EQ(view->borderImageView()->image(), model.borderImage());

    counts = model.rebuildCounts();
    const auto shadow = model.pictures().shadowImage();
    // The degree takes effect when the shadow is shown, so the blurred picture is reused as the
    // same object.
    view->setShadowDegree(nullptr, 0.9);
    EXPECT_EQ(model.rebuildCounts().shadowBlurs, counts.shadowBlurs);
    EXPECT_EQ(model.pictures().shadowImage(), shadow);
    EXPECT_EQ(model.shadowDegree, 0.9);
    // A new blur starts from the silhouette already there: one more blur, no new silhouette.
    view->setShadowBlur(nullptr, 0.8);
    EXPECT_EQ(model.rebuildCounts().silhouettes, counts.silhouettes);
    EXPECT_EQ(model.rebuildCounts().shadowBlurs, counts.shadowBlurs + 1);

    view->moveShadow(nullptr, 3, 3);
    // Removing the colour also resets blur, degree and offset to their defaults, so the move by
    // (3, 3) just before is dropped and (14, 14) returns.
    view->setShadowColor(nullptr, std::nullopt);
    EXPECT_EQ(model.shadowBlur, 0.5);
    EXPECT_EQ(model.shadowDegree, 0.3);
    EXPECT_EQ(model.translationTransform, gfx::AffineTransform::translation(14, 14));
    EXPECT_FALSE(view->shadowImageView()->image());

    view->setOpacity(nullptr, 0.4);
    EXPECT_EQ(model.opacity, 0.4);
    EXPECT_EQ(view->alpha(), 0.4);

    const panels::EditFilter filter{"f", std::nullopt, 0.5, "warm", std::nullopt};
    view->setFilter(nullptr, filter, std::nullopt);
    const int renders = model.rebuildCounts().filterRenders;
    // Setting an equal filter again is recognised and renders nothing.
    view->setFilter(nullptr, filter, std::nullopt);
    EXPECT_EQ(model.rebuildCounts().filterRenders, renders);
    EXPECT_EQ(view->filterAndAdjust(nullptr).first, filter);

    // Without a model the getters give their defaults.
    auto empty = ui::make<StickerRenderView>(kFrame);
    // The same values that removing the shadow colour puts back into a model.
    EXPECT_EQ(empty->shadowDegree(nullptr), 0.3);
    EXPECT_EQ(empty->shadowBlur(nullptr), 0.5);
    EXPECT_EQ(empty->opacity(nullptr), 1);
    EXPECT_EQ(empty->borderStyle(nullptr), panels::BorderStyle::clear);
}

TEST_F(LayerViewsTest, CutOutViewsCopiesAndTheReplaceBubble) {
    cutout::CutoutStyleModel result(fixtures::solid(300, 300), fixtures::solid(300, 300),
                                    fixtures::solid(300, 300));
    // The flag makes the view show its replace bubble; the result passed to replaceCutout below
    // leaves it unset.
    result.isTemplate = true;
    auto view =
        ui::make<CutoutImageRenderView>(std::make_shared<CutoutEditRenderModel>(result, true), kFrame);
    auto bubble = ui::make<ui::View>(gfx::Rect{0, 0, 40, 30});
    view->addSubview(bubble);
    view->setReplaceIndicatorView(bubble);
    const auto trans = gfx::AffineTransform::scale(2, 2)
                           .concatenating(gfx::AffineTransform::rotation(0.7))
                           .concatenating(gfx::AffineTransform::translation(25, -15));
    view->setTrans(trans);
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(bubble->bounds().size, (gfx::Size{40, 30}));
    // The bubble takes over only the translation, so it stays upright and keeps its size while the
    // layer is doubled and turned. Its centre stays at (150, 150), since the move is carried by
    // the transform.
    EXPECT_EQ(bubble->transform(), gfx::AffineTransform::translation(25, -15));
    EXPECT_EQ(bubble->center(), (gfx::Point{150, 150}));

    // A result that is not a template's hides the bubble.
    EXPECT_EQ(view->replaceCutout(cutout::CutoutStyleModel(fixtures::solid(90, 90)), true), bubble);
    EXPECT_TRUE(bubble->isHidden());

    view->setShouldAICutout(true);
    auto copy = view->copy();
    // A copied view keeps the view's id and its cut-out flag, but its model is a new one with an
    // id of its own, so changes to the copy don't reach the source.
    EXPECT_EQ(copy->id(), view->id());
    EXPECT_TRUE(copy->shouldAICutout());
    ASSERT_TRUE(copy->editRenderModel());
    EXPECT_NE(copy->editRenderModel()->id, view->editRenderModel()->id);
    EXPECT_EQ(copy->trans(), trans);
    auto sticker = stickerView();
    EXPECT_NE(sticker->copy()->editRenderModel()->id, sticker->editRenderModel()->id);
}

TEST_F(LayerViewsTest, TheCanvasShowsTheOutlineOnTheContourAndTheShadowAtItsOffset) {
    auto canvas = ui::make<ui::View>(kFrame);
    host.window().addSubview(canvas);
    cutout::CutoutStyleModel result(fixtures::solid(300, 300), fixtures::solid(300, 300),
                                    fixtures::solid(300, 300, testkit::red));
    // Border and shadow are set on the model before the view exists, so the view has to show them
    // from its construction on, without a panel call.
    auto model = std::make_shared<CutoutEditRenderModel>(result, false);
    model->borderStyle = panels::BorderStyle::single;
    model->borderColors = {gfx::Color::rgb(0, 1, 0)};
    model->borderWidth = 0.3;
    model->shadowColor = gfx::Color::rgb(0, 0, 1);
    model->shadowDegree = 1;
    auto view = ui::make<CutoutImageRenderView>(model, kFrame);
    canvas->addSubview(view);
    const auto picture = canvas->snapshot(3);
    ASSERT_TRUE(picture);
    // The picture spans 100..200 points; the outline (8.64 points) sits on its edge.
    EXPECT_TRUE(testkit::pixelNear(*picture, 97, 150, testkit::green, 12));
    EXPECT_TRUE(testkit::pixelNear(*picture, 150, 150, testkit::red, 2));
    // The shadow is 14 points right and down: beyond the outline there, blue; the other way, nothing.
    const auto below = pixelAt(*picture, 150, 212);
    EXPECT_GT(below.a, 200);
    EXPECT_GT(below.b, 200);
    EXPECT_EQ(pixelAt(*picture, 150, 88).a, 0);
}

TEST_F(LayerViewsTest, TextExportAndScreenPutTheTextAtTheSamePlace) {
    auto view = ui::make<TextRenderView>(kFrame);
    host.window().addSubview(view);
    text::TextModel model;
    model.title = "Corvane";
    model.fontSize = 40;
    model.text.color.hexs = {"#000000"};
    view->update(model);
    view->setTrans(
        gfx::AffineTransform::rotation(0.2).concatenating(gfx::AffineTransform::translation(30, -40)));
    auto layer = std::dynamic_pointer_cast<TextRenderModel>(view->editRenderModel());
    ASSERT_TRUE(layer && layer->thumbnailImage());
    EXPECT_EQ(layer->transform, view->trans());

    // Gives the host its turns before the snapshot, so that work waiting for them is on screen.
    host.runTurns();
    const auto screen = view->snapshot(3);
    gfx::BitmapContext bitmap(900, 900, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    // The context gets no scale from here, so drawIn itself has to map the 300 points of the
    // canvas to 900 pixels.
    view->drawIn(bitmap.context());
    const auto exported = bitmap.makeImage();
    const auto a = opaqueBox(*screen);
    const auto b = opaqueBox(*exported);
    // Two empty pictures would give equal boxes and pass the comparisons below; this rules them
    // out.
    ASSERT_GT(a.width(), 100);
    EXPECT_NEAR(a.x(), b.x(), 2);
    EXPECT_NEAR(a.y(), b.y(), 2);
    EXPECT_NEAR(a.width(), b.width(), 2);
    EXPECT_NEAR(a.height(), b.height(), 2);
    // The frame holds the turned text around the canvas centre moved by the translation.
    EXPECT_NEAR(view->renderFrame().x() + view->renderFrame().width() / 2, 180, 1e-6);
    EXPECT_NEAR(view->renderFrame().y() + view->renderFrame().height() / 2, 110, 1e-6);
    // The middle of the pixel box in points, (x + width / 2) / 3. A box from x = 420 with width
    // 240 gives 140 + 40 = 180.
    EXPECT_NEAR(a.x() / 3 + a.width() / 6, 180, 2);

    // A copy carries a new model of the same text, rendered.
    auto copy = view->copy();
    auto copied = std::dynamic_pointer_cast<TextRenderModel>(copy->editRenderModel());
    ASSERT_TRUE(copied && copied->thumbnailImage());
    EXPECT_NE(copied->id, layer->id);
    EXPECT_EQ(copied->renderData->data, model);
}

TEST_F(LayerViewsTest, TextModelsCompareTheirTextAndFitTheirUsedSize) {
    auto view = ui::make<TextRenderView>(kFrame);
    text::TextModel model;
    model.title = "Hi";
    model.renderTextWidth = 300;
    view->update(model);
    auto layer = std::dynamic_pointer_cast<TextRenderModel>(view->editRenderModel());
    ASSERT_TRUE(layer);
    view->update(model);
    // Updating with an equal text keeps the same model object instead of making a new one.
    EXPECT_EQ(view->editRenderModel(), layer);

    auto snapshot = layer->saveImageToLocal();
    // The saved form leaves out the rendered picture yet equals its source, so equality doesn't
    // depend on the thumbnail. Copying it renders the picture again.
    EXPECT_FALSE(snapshot->thumbnailImage());
    EXPECT_TRUE(*snapshot == *layer);
    auto restored = snapshot->copy();
    EXPECT_TRUE(restored->thumbnailImage());
    auto kerned = std::dynamic_pointer_cast<TextRenderModel>(layer->copy());
    // Changed in the copy alone; one differing text attribute is enough to make the two unequal.
    kerned->renderData->data.align.kern = 1;
    EXPECT_FALSE(*kerned == *layer);
    EditRenderModel plain;
    // The same id isn't enough: a text layer doesn't equal a model that holds no text.
    plain.id = layer->id;
    EXPECT_FALSE(*layer == plain);

    const auto size = layer->textSize();
    // The fit measures the text without its padding (half the point size a side).
    const double usedWidth = size.width - 2 * layer->renderData->padding;
    // Half the used width fits at 0.5, and the height of 1000 is generous enough not to limit it.
    // Measured with its padding, the text would give a smaller factor.
    EXPECT_NEAR(layer->fitScale(usedWidth / 2, 1000), 0.5, 1e-9);
    // The thumbnail does include the padding, at 3 pixels a point.
    EXPECT_EQ(layer->thumbnailImage()->pixelWidth(), int(3 * size.width));
}

} // namespace editor
