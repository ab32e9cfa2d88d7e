/*
 * Drives an open editor by taps, drags and pinches, and calls its layer actions directly, to check
 * selection, corner buttons, history records and drawing. Most tests follow one pattern: open the
 * screen, put known layers on the canvas, note the number of records, act, settle, then compare
 * the view, the document and the newest record, which must agree. The pinch tests step time and
 * frames by hand instead, because they read the window's statistics for single frames. The tests
 * of re-cut, replace and text editing put their own functions in the shared routes, keep the
 * callback they receive and call it as a finished screen would.
 */
#include "support/EditorScreenFixture.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/EditImageRenderView.h>
#include <editor/EditOperationButton.h>
#include <editor/EditOperationView.h>
#include <editor/ModelReplaceIndicatorView.h>
#include <editor/ReplaceIndicatorContainerView.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <panels/BorderStyle.h>
#include <panels/EditBackgroundView.h>

#include <foundation/Grid3X3.h>

#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/ShapeLayer.h>
#include <ui/Touch.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace editor {
namespace {

using fixtures::EditorScreenTest;
using fixtures::FakeLayerPanel;
using State = ui::GestureRecognizer::State;

class LayerActionsTest : public EditorScreenTest {
protected:
    // Taps the layer at the canvas centre and draws a frame, so a pinch's frames start from a drawn window.
    void selectCentreAndDraw() {
        settle();
        tap(fromCenter(0, 0));
        settle();
        drawFrame();
    }

    // Layout comes first so that the frame shows current positions. The window's render statistics
    // describe its last frame, so they must be read after this and before another frame.
    void drawFrame() {
        host().window().layoutIfNeeded();
        host().window().renderFrame();
    }

    std::vector<std::uint8_t> frame() {
        // Copied out, since the pixels are compared with those of a later frame drawn by the same
        // window.
        const auto& pixels = host().window().frameBuffer();
        return {pixels.begin(), pixels.end()};
    }

    // Two fingers on a level line through the canvas centre, `half` points either side of it.
    void twoFingers(ui::Touch::Phase phase, double half) {
        const gfx::Point centre = fromCenter(0, 0);
        // The ids 1 and 2 stay the same through all phases, which makes the calls one continuous
        // gesture of two fingers.
        host().sendTouches(
            {{1, phase, {centre.x - half, centre.y}}, {2, phase, {centre.x + half, centre.y}}});
    }

    // One frame of a pinch: a sixtieth of a second on, the fingers `spread` points further apart each side.
    void spreadAndDraw(double& half, double spread) {
        // The caller's distance is changed in place, so the fingers can later be lifted exactly
        // where they last moved: ten steps of 4 from 40 end at 80.
        half += spread;
        advance(1.0 / 60);
        twoFingers(ui::Touch::Phase::Moved, half);
        drawFrame();
    }
};

// Two stickers overlap at the canvas centre: the lower one reaches further left, the upper further right.
TEST_F(LayerActionsTest, TapsCycleThroughStackedLayersAndPanelsKeepOrFollowTheSelection) {
    open();
    setLayers({sticker(300, gfx::AffineTransform::translation(-30, 0)),
               sticker(300, gfx::AffineTransform::translation(30, 0))});
    const auto lower = layerView(0);
    const auto upper = layerView(1);
    // With the stickers shifted by −30 and 30, the centre lies on both, a point 70 to the left on
    // the lower one alone and a point 70 to the right on the upper one alone.
    const auto both = fromCenter(0, 0);
    const auto lowerOnly = fromCenter(-70, 0);
    const auto empty = onCanvas({4, 4});
    const auto tapAt = [&](gfx::Point point) {
        tap(point);
        settle();
    };

    // The first tap takes the topmost layer, the next goes on to the one below it, and the third
    // starts again from the top.
    tapAt(both);
    EXPECT_EQ(selected(), upper);
    tapAt(both);
    EXPECT_EQ(selected(), lower);
    tapAt(both);
    EXPECT_EQ(selected(), upper);
    tapAt(empty);
    EXPECT_EQ(selected(), nullptr);
    // The selected layer is never chosen again: alone under the point, a tap lets it go.
    tapAt(lowerOnly);
    EXPECT_EQ(selected(), lower);
    tapAt(lowerOnly);
    EXPECT_EQ(selected(), nullptr);

    // Each of the four layer panels keeps the selection on empty canvas and follows a new one.
    for (auto* slot : {&screen->layerSheets().borderSettingView, &screen->layerSheets().shadowSettingView,
                       &screen->layerSheets().opacitySettingView, &screen->layerSheets().filterSettingView}) {
        SCOPED_TRACE(slot - &screen->layerSheets().borderSettingView);
        // The fake notes the layers it is given and how often it is loaded. The slot refers to it
        // weakly, so this local pointer is what keeps the panel open.
        auto panel = std::make_shared<FakeLayerPanel>();
        *slot = panel;
        tapAt(both);
        ASSERT_EQ(selected(), upper);
        // One entry, not more: selecting a layer has to tell the panel once. Asserting the size
        // also guards the indexing on the next line.
        ASSERT_EQ(panel->delegates.size(), 1u);
        EXPECT_EQ(panel->delegates[0], upper);
        EXPECT_EQ(panel->loads, 1);
        tapAt(empty);
        EXPECT_EQ(selected(), upper);
        // Alone under the point, the selected layer stays selected too.
        tapAt(fromCenter(70, 0));
        EXPECT_EQ(selected(), upper);
        tapAt(lowerOnly);
        EXPECT_EQ(selected(), lower);
        ASSERT_EQ(panel->delegates.size(), 2u);
        EXPECT_EQ(panel->delegates[1], lower);
        EXPECT_EQ(panel->loads, 2);
        // Lets the panel go, which empties the slot; from then on a tap on empty canvas clears the
        // selection again, and the next round starts with nothing selected.
        panel.reset();
        tapAt(empty);
        EXPECT_EQ(selected(), nullptr);
    }
}

struct CornerNames {
    std::string topLeft, topRight, bottomLeft;
};

// An empty string stands for a corner without a view and "?" for a view of some other kind, so
// either shows up in a failed comparison. The options must hold a value.
CornerNames namesOf(const std::optional<ActionViewOptions>& options) {
    const auto name = [](const std::shared_ptr<ui::View>& view) {
        auto button = std::dynamic_pointer_cast<EditOperationButton>(view);
        return view ? (button ? button->imageName() : std::string("?")) : std::string();
    };
    return {name(options->topLeft), name(options->topRight), name(options->bottomLeft)};
}

TEST_F(LayerActionsTest, EachKindOfLayerGetsItsCornerButtons) {
    open();
    auto text = std::make_shared<TextRenderModel>();
    text::TextModel words;
    words.title = "Hi";
    text->renderData.emplace(words);
    text->renderImage();
    setLayers({photoLayer(300), sticker(150, gfx::AffineTransform::translation(100, 0)), text});
    const auto photo = layerView(0);
    const auto stickerView = layerView(1);
    const auto textView = layerView(2);

    auto options = screen->layerActions().makeOperationButtons(stickerView);
    ASSERT_TRUE(options);
    EXPECT_EQ(namesOf(options).topLeft, "");
    EXPECT_EQ(namesOf(options).topRight, "edit_handle_delete");
    EXPECT_EQ(namesOf(options).bottomLeft, "edit_handle_mirror");
    // The bottom right is left empty here because the selection frame puts its own zoom handle
    // there, as the end of this test shows.
    EXPECT_FALSE(options->bottomRight);

    options = screen->layerActions().makeOperationButtons(textView);
    ASSERT_TRUE(options);
    EXPECT_EQ(namesOf(options).topLeft, "edit_handle_text_edit");
    EXPECT_EQ(namesOf(options).topRight, "edit_handle_delete");
    EXPECT_EQ(namesOf(options).bottomLeft, "edit_handle_copy");
    EXPECT_FALSE(options->bottomRight);

    // The only photo of the canvas cannot be deleted.
    options = screen->layerActions().makeOperationButtons(photo);
    ASSERT_TRUE(options);
    EXPECT_EQ(namesOf(options).topLeft, "edit_handle_cutout");
    EXPECT_EQ(namesOf(options).topRight, "");
    EXPECT_EQ(namesOf(options).bottomLeft, "edit_handle_mirror");
    // No layer gives no options at all, which is different from options whose corners are empty.
    EXPECT_FALSE(screen->layerActions().makeOperationButtons(nullptr));

    // Every button: a 60-point touch area around a 20-point image.
    for (const auto& view : {options->topLeft, options->bottomLeft}) {
        auto button = std::dynamic_pointer_cast<EditOperationButton>(view);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->bounds(), (gfx::Rect{0, 0, 60, 60}));
        EXPECT_EQ(button->imageEdgeInsets(), (gfx::EdgeInsets{20, 20, 20, 20}));
        EXPECT_FALSE(button->adjustsImageWhenHighlighted());
        EXPECT_TRUE(button->image(ui::ControlState::Normal));
    }

    // With a second photo both photos offer delete; a template subject shows no button in panel mode.
    setLayers({photoLayer(300), photoLayer(300, gfx::AffineTransform::translation(60, 0), true)});
    // The delete button depends on how many photos the canvas has, so the options have to be asked
    // for again after the layers change; those made earlier stay as they were.
    EXPECT_EQ(namesOf(screen->layerActions().makeOperationButtons(layerView(0))).topRight,
              "edit_handle_delete");
    EXPECT_EQ(namesOf(screen->layerActions().makeOperationButtons(layerView(1))).topRight,
              "edit_handle_delete");
    screen->enterPanelMode();
    settle();
    EXPECT_FALSE(screen->layerActions().makeOperationButtons(layerView(1)));
    EXPECT_TRUE(screen->layerActions().makeOperationButtons(layerView(0)));
    screen->exitPanelMode();
    settle();

    // A tap selects with those buttons and the frame's zoom handle at the bottom right.
    tap(fromCenter(-40, 0));
    settle();
    ASSERT_EQ(selected(), layerView(0));
    const auto& shown = screen->editOperationView->actionViewOptions();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bottomRight, screen->editOperationView->zoomButton());
    EXPECT_EQ(namesOf(shown).topLeft, "edit_handle_cutout");
}

TEST_F(LayerActionsTest, AButtonWhoseLayerHasGoneDoesNothing) {
    open();
    setLayers({photoLayer(300), sticker(150, gfx::AffineTransform::translation(100, 0))});
    // The view is passed on without being kept in a local, so the test does not hold the layer
    // alive once it is removed.
    auto options = screen->layerActions().makeOperationButtons(layerView(1));
    auto remove = std::dynamic_pointer_cast<EditOperationButton>(options->topRight);
    auto mirror = std::dynamic_pointer_cast<EditOperationButton>(options->bottomLeft);
    ASSERT_TRUE(remove && mirror);
    remove->handleButtonClick();
    EXPECT_EQ(screen->renderViews().size(), 1u);
    EXPECT_EQ(kinds().back(), EditRecordType::removeItem);
    // Counted after the removal, so the two late presses are compared with the state that already
    // includes it.
    const auto records = screen->history().records().size();
    // The sticker's view has gone with its last owner.
    mirror->handleButtonClick();
    remove->handleButtonClick();
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_EQ(screen->renderViews().size(), 1u);
}

TEST_F(LayerActionsTest, MovingPinchingAndTurningRecordOneFrameStepEach) {
    open();
    const auto photo = layerView(0);
    const auto id = photo->editRenderModel()->id;
    const auto start = photo->trans();
    // Each later count is relative to this one, since opening the editor may have left records of
    // its own.
    const auto before = screen->history().records().size();

    // A drag of an unselected layer selects and moves it.
    drag(fromCenter(0, 0), fromCenter(40, 25));
    settle();
    EXPECT_EQ(selected(), photo);
    // The pan starts counting once the finger has left its slop.
    EXPECT_NEAR(photo->trans().tx, start.tx + 40, 1.5);
    EXPECT_NEAR(photo->trans().ty, start.ty + 25, 1.5);
    ASSERT_EQ(screen->history().records().size(), before + 1);
    // Refers into the list of records, so it is read before the next gesture adds to that list.
    const auto& moved = screen->history().records().back();
    EXPECT_EQ(moved.type, EditRecordType::changeFrame);
    EXPECT_EQ(moved.targetModelIDs, std::vector<std::string>{id});
    ASSERT_EQ(moved.model.renderData.size(), 1u);
    EXPECT_EQ(moved.model.renderData[0]->transform, photo->trans());
    // The view, the record and the document must hold exactly the same transform; a difference
    // would make undo or a saved document put the layer somewhere else than it was shown.
    EXPECT_EQ(screen->editModel().renderData[0]->transform, photo->trans());

    // Pinch and turn at once: one step.
    host().twoFingerMotion({fromCenter(40, 25), fromCenter(40, 25), 1.5, 30 * std::numbers::pi / 180});
    settle();
    ASSERT_EQ(screen->history().records().size(), before + 2);
    EXPECT_EQ(kinds().back(), EditRecordType::changeFrame);
    // hypot(a, c) gives the scale whatever the angle, so the turn by 30 degrees doesn't disturb
    // it: a layer at scale 0.4 has to end at 0.6.
    EXPECT_NEAR(std::hypot(photo->trans().a, photo->trans().c), 1.5 * std::hypot(start.a, start.c), 1e-3);
    EXPECT_EQ(screen->history().records().back().model.renderData[0]->transform, photo->trans());

    // Away and back to where it stood within one move: nothing is recorded.
    const auto stood = photo->trans();
    const auto from = fromCenter(40, 25);
    host().sendTouches({{7, ui::Touch::Phase::Began, from}});
    // The finger goes 60 points out, far enough to start a real move, and ends at an offset of 0.
    // A plain tap would prove nothing about a move that cancels itself out.
    for (double dx : {10.0, 30.0, 60.0, 30.0, 0.0}) {
        advance(0.02);
        host().sendTouches({{7, ui::Touch::Phase::Moved, {from.x + dx, from.y}}});
    }
    advance(0.02);
    host().sendTouches({{7, ui::Touch::Phase::Ended, from}});
    settle();
    // Exact equality: a remainder from the finger's slop would leave the layer shifted and count
    // as a change.
    EXPECT_EQ(photo->trans(), stood);
    EXPECT_EQ(screen->history().records().size(), before + 2);
}

TEST_F(LayerActionsTest, APinchReRendersNoLayerImage) {
    open();
    std::vector<std::shared_ptr<EditRenderModel>> layers;
    for (int i = 0; i < 5; ++i)
        layers.push_back(sticker(240, gfx::AffineTransform::translation(30 * i - 60, 20 * i - 40)));
    setLayers(layers);
    // One layer gets an outline and another a shadow, so that the border and shadow pictures exist
    // and a needless rebuild of either would show.
    auto outlined = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
    outlined->setBorder(nullptr, panels::BorderStyle::single, {gfx::Color::white()}, 0.5);
    auto shadowed = std::dynamic_pointer_cast<EditImageRenderView>(layerView(2));
    shadowed->setShadowColor(nullptr, gfx::Color::black());
    settle();
    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());

    struct Seen {
        // The counts catch work that is done again, and the pointers catch pictures that are
        // replaced. Holding shared pointers keeps the old pictures alive, so a new one cannot turn
        // up at the same address and look unchanged.
        EditRenderModel::RebuildCounts counts;
        std::shared_ptr<gfx::Image> image, border, shadow;
    };
    const auto look = [&] {
        std::vector<Seen> seen;
        for (const auto& view : screen->renderViews()) {
            auto layer = std::dynamic_pointer_cast<EditImageRenderView>(view);
            seen.push_back({layer->editRenderModel()->rebuildCounts(), layer->imageView()->image(),
                            layer->borderImageView()->image(), layer->shadowImageView()->image()});
        }
        return seen;
    };
    const auto before = look();
    const auto scale = std::hypot(selected()->trans().a, selected()->trans().c);
    auto& window = host().window();
    // Draws the layers once before the pinch, so that the window has their pictures and the later
    // statistics don't include drawing them for the first time.
    window.layoutIfNeeded();
    window.renderFrame();
    pinch(fromCenter(0, 0), 1.6);
    settle();
    // The limit is below the requested 1.6, because part of the fingers' travel may go by before
    // the pinch is recognised. It still proves that the layer grew.
    ASSERT_GT(std::hypot(selected()->trans().a, selected()->trans().c), 1.3 * scale);
    // The frame after it draws the pinched layer anew and the others from their kept pictures.
    window.layoutIfNeeded();
    window.renderFrame();
    // One of the five layers is drawn again; a higher number would mean that the pinch made its
    // neighbours lose their pictures.
    EXPECT_EQ(window.lastRenderStats().layersRasterized, 1);
    const auto after = look();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].counts.imageBlurs, before[i].counts.imageBlurs);
        EXPECT_EQ(after[i].counts.silhouettes, before[i].counts.silhouettes);
        EXPECT_EQ(after[i].counts.shadowBlurs, before[i].counts.shadowBlurs);
        EXPECT_EQ(after[i].counts.filterRenders, before[i].counts.filterRenders);
        EXPECT_EQ(after[i].image, before[i].image);
        EXPECT_EQ(after[i].border, before[i].border);
        EXPECT_EQ(after[i].shadow, before[i].shadow);
    }
}

// While two fingers pinch a layer, its pictures keep their transform and the layer's view takes the
// change: the window shows the layer's kept picture moved (none of its pictures is drawn again) where a
// full drawing puts the layer. When the fingers lift, the pictures sit under the layer's transform again
// and the view's own transform is none.
TEST_F(LayerActionsTest, APinchMovesTheLayersKeptPictureUntilTheFingersLift) {
    open();
    setLayers({sticker(240, gfx::AffineTransform::translation(-40, -30)),
               sticker(240, gfx::AffineTransform::rotation(0.3))});
    auto pinched = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
    pinched->setShadowColor(nullptr, gfx::Color::black());
    selectCentreAndDraw();
    ASSERT_EQ(selected(), pinched);
    auto& window = host().window();
    // A copy from before the pinch, which the picture's transform must keep matching for as long
    // as the pinch is live.
    const gfx::AffineTransform placed = pinched->imageView()->transform();
    const double scale = std::hypot(pinched->trans().a, pinched->trans().c);

    const auto meanDifference = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        double sum = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        // Frames of different sizes, or empty ones, give 256. Channel differences reach 255 at
        // most, so this lies beyond any real mean and fails the limit below.
        return a.size() == b.size() && !a.empty() ? sum / double(a.size()) : 256.0;
    };
    double half = 40;
    twoFingers(ui::Touch::Phase::Began, half);
    int moved = 0;
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        spreadAndDraw(half, 4);
        // Counts over the whole pinch how often a kept picture was moved, so the test can ask for
        // at least five such frames without fixing which frame is the first.
        moved += window.lastRenderStats().picturesMoved;
        // Until the fingers have moved far enough for the pinch to be recognised, the layer isn't
        // live and there is nothing to check yet.
        if (!pinched->isTransformLive())
            continue;
        // The pictures stay put; the view carries the pinch. Past the first frames nothing is drawn anew.
        EXPECT_EQ(pinched->imageView()->transform(), placed);
        EXPECT_FALSE(pinched->transform().isIdentity());
        if (moved > 0) {
            EXPECT_EQ(window.lastRenderStats().layersRasterized, 0);
        }
    }
    // The last frame shows the picture moved where the layer drawn whole is.
    ASSERT_TRUE(pinched->isTransformLive());
    EXPECT_EQ(window.lastRenderStats().picturesMoved, 1);
    const auto shown = frame();
    // The layer's state doesn't change between the two frames; only the way of drawing does. The
    // comparison therefore measures the moved picture against the layer drawn whole.
    window.setNeedsFullRedraw();
    window.renderFrame();
    EXPECT_LE(meanDifference(shown, frame()), 1.0) << "the moved picture is not where the layer is";
    EXPECT_GE(moved, 5);
    EXPECT_GT(std::hypot(pinched->trans().a, pinched->trans().c), 1.2 * scale);

    twoFingers(ui::Touch::Phase::Ended, half);
    advance(1.0 / 60);
    // The lift has to fold the view's transform back into its pictures. If both kept it, the layer
    // would show the pinch twice.
    EXPECT_FALSE(pinched->isTransformLive());
    EXPECT_TRUE(pinched->transform().isIdentity());
    EXPECT_EQ(pinched->imageView()->transform(), pinched->trans());
    // The frames of the lift, and any the window asks for after it, show no moved picture.
    for (int frames = 0; frames < 3 && (frames == 0 || window.needsRender()); ++frames) {
        drawFrame();
        EXPECT_EQ(window.lastRenderStats().picturesMoved, 0);
    }
    // The loop gives up after three frames even when more are wanted, so this is the check that
    // drawing has come to rest.
    EXPECT_FALSE(window.needsRender());
}

// A pinch frame composites only where the pinched layer (its pictures and their shadow) and its
// selection frame were and are, not the canvas around them (the layer's view spans the canvas but draws
// only its pictures); once the fingers lift, the still frame equals a full redraw.
TEST_F(LayerActionsTest, APinchFrameRedrawsOnlyWhereThePinchedLayerWasAndIs) {
    open();
    // The neighbours lie up and to the left, and down and to the right, of the pinched layer, so
    // there is content around it that a too large redraw would touch.
    setLayers({sticker(240, gfx::AffineTransform::translation(-90, -110)),
               sticker(240, gfx::AffineTransform::rotation(0.3)),
               sticker(240, gfx::AffineTransform::translation(80, 120))});
    auto pinched = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
    pinched->setShadowColor(nullptr, gfx::Color::black());
    // A plain background: Cairo samples the transparency pattern's tiles differently at the edges of a
    // partly drawn frame.
    screen->backgroundView->setBackground(nullptr, std::vector<std::string>{"#E8F0FF"}, std::nullopt);
    selectCentreAndDraw();
    ASSERT_EQ(selected(), pinched);
    auto& window = host().window();

    // Where the layer's pictures and the selection frame lie, in window points; the frame's stroke and
    // shadow reach a few points past it, the pictures' edges a pixel.
    const auto& board = screen->editOperationView->boardLayer();
    constexpr double kReach = 12;
    const auto place = [&] {
        // A negative inset makes the rectangle larger. Everything is converted to window points
        // first, as the selection frame and the pictures belong to different views.
        gfx::Rect r = board->convert(board->bounds(), nullptr).insetBy(-kReach, -kReach);
        for (const auto& view :
             {pinched->imageView(), pinched->borderImageView(), pinched->shadowImageView()})
            r = r.unionWith(view->convert(view->bounds(), nullptr).insetBy(-1, -1));
        return r;
    };
    double half = 40;
    twoFingers(ui::Touch::Phase::Began, half);
    int pinchFrames = 0;
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        // Taken before the fingers move: a frame has to erase the old place as well as draw the
        // new one, so the allowed region is the union of both.
        const gfx::Rect before = place();
        spreadAndDraw(half, 3);
        if (!pinched->isTransformLive())
            continue;
        ++pinchFrames;
        const gfx::Rect places = before.unionWith(place());
        // In frame pixels, rounded outwards with room for soft edges. A place from 10.4 that is
        // 20.3 wide gives a start of 10 − 1 = 9 and a width of 21 + 3 = 24, so it ends at 33, past
        // the real edge at 30.7.
        const gfx::Rect allowed{
            std::floor(places.minX() * kScale) - 1, std::floor(places.minY() * kScale) - 1,
            std::ceil(places.width() * kScale) + 3, std::ceil(places.height() * kScale) + 3};
        const auto& stats = window.lastRenderStats();
        // A full redraw would touch the whole window, so the comparison of regions makes sense
        // only for a partial frame.
        ASSERT_FALSE(stats.full);
        // An intersection equal to the changed region means that the region lies wholly within the
        // allowed one.
        EXPECT_EQ(stats.dirtyBounds.intersection(allowed), stats.dirtyBounds)
            << "changed pixels outside the layer's places";
    }
    // Frames before the pinch was recognised were skipped, so this makes sure that the checks in
    // the loop ran at all.
    EXPECT_GE(pinchFrames, 5);

    twoFingers(ui::Touch::Phase::Ended, half);
    advance(1.0 / 60);
    int frames = 0;
    for (; frames < 4 && (frames == 0 || window.needsRender()); ++frames) {
        drawFrame();
    }
    ASSERT_FALSE(window.needsRender());
    // The lift changes the layer once more: one frame draws it, the next shows its picture made anew.
    EXPECT_EQ(frames, 2);
    const auto still = frame();
    window.setNeedsFullRedraw();
    window.renderFrame();
    const auto full = frame();
    ASSERT_EQ(still.size(), full.size());
    // Cairo strokes the selection frame's outline a little differently when it is drawn in parts, so
    // pixels within a few points of the outline are left out.
    const gfx::Rect outline = board->bounds();
    const auto nearOutline = [&](gfx::Point p) {
        // The point is converted to the frame's own coordinates, where the outline is an upright
        // rectangle even if the layer is turned. The band between the two insets, 3 points outside
        // and 3 inside, then follows all four sides.
        const gfx::Point q = board->convertFrom(p, nullptr);
        const gfx::Rect outer = outline.insetBy(-3, -3);
        const gfx::Rect inner = outline.insetBy(3, 3);
        return outer.contains(q) && !inner.contains(q);
    };
    const int width = window.framePixelWidth();
    int differing = 0, onOutline = 0;
    for (std::size_t i = 0; i < still.size(); i += 4) {
        if (std::equal(still.begin() + i, still.begin() + i + 4, full.begin() + i))
            continue;
        // Four bytes make a pixel, and the half puts the point at the pixel's centre. With a width
        // of 1000, byte 8012 is pixel 2003, which is column 3 of row 2, so the point is (3.5, 2.5)
        // divided by the scale.
        const gfx::Point p{(int(i / 4) % width + 0.5) / kScale, (int(i / 4) / width + 0.5) / kScale};
        // The pixels left out are counted too, so a failure message tells how many fell within the
        // band.
        ++(nearOutline(p) ? onOutline : differing);
    }
    EXPECT_EQ(differing, 0) << onOutline << " on the outline";
}

// While a layer is pinched, its selection frame only changes size: the frame's shadow is blurred in the
// first frame of the pinch and stretched in every later one, close to one made anew around the outline;
// the frames after the lift make it anew and ask for nothing more.
TEST_F(LayerActionsTest, APinchStretchesTheSelectionFramesShadowMadeWhenItBegan) {
    open();
    setLayers({sticker(240, gfx::AffineTransform::translation(-90, -110)),
               sticker(240, gfx::AffineTransform::rotation(0.3))});
    auto pinched = layerView(1);
    selectCentreAndDraw();
    ASSERT_EQ(selected(), pinched);
    auto& window = host().window();
    const auto& board = screen->editOperationView->boardLayer();

    double half = 40;
    twoFingers(ui::Touch::Phase::Began, half);
    int pinchFrames = 0;
    gfx::Rect firstBounds = gfx::Rect::null();
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        spreadAndDraw(half, 4);
        if (!pinched->isTransformLive())
            continue;
        const auto& stats = window.lastRenderStats();
        // The first live frame is the one that may blur a shadow. Its bounds are kept so that the
        // growth of the frame can be measured from the moment the shadow was made.
        if (++pinchFrames == 1) {
            firstBounds = board->bounds();
            EXPECT_EQ(stats.shadowsMade, 1);
            EXPECT_EQ(stats.shadowsStretched, 0);
        } else {
            EXPECT_EQ(stats.shadowsMade, 0);
            EXPECT_EQ(stats.shadowsStretched, 1);
        }
    }
    ASSERT_GE(pinchFrames, 5);
    // Without clear growth the stretched shadow would be nearly the size of the one it was made
    // from, and the comparison below would pass too easily.
    EXPECT_GT(board->bounds().width(), firstBounds.width() + 20) << "the frame did not grow";

    // Around the outline, where the shadow lies, the stretched shadow is a new one's within a level on
    // average.
    const auto shown = frame();
    window.setNeedsFullRedraw();
    window.renderFrame();
    EXPECT_EQ(window.lastRenderStats().shadowsStretched, 0);
    const auto full = frame();
    ASSERT_EQ(shown.size(), full.size());
    // The ring compared reaches from 8 points outside the outline to 4 inside it. Averaging over
    // the whole window instead would drown an error in the unchanged pixels.
    const gfx::Rect outer = board->bounds().insetBy(-8, -8);
    const gfx::Rect inner = board->bounds().insetBy(4, 4);
    const int width = window.framePixelWidth();
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < shown.size(); i += 4) {
        const gfx::Point p{(int(i / 4) % width + 0.5) / kScale, (int(i / 4) / width + 0.5) / kScale};
        const gfx::Point q = board->convertFrom(p, nullptr);
        if (!outer.contains(q) || inner.contains(q))
            continue;
        // The differences of all four channels are added and the count goes up by 4, so the result
        // is an average per channel and not per pixel.
        for (std::size_t c = 0; c < 4; ++c)
            sum += std::abs(int(shown[i + c]) - int(full[i + c]));
        count += 4;
    }
    // Guards the division, and fails if the ring has missed every pixel.
    ASSERT_GT(count, 0);
    EXPECT_LE(sum / count, 0.25);

    twoFingers(ui::Touch::Phase::Ended, half);
    advance(1.0 / 60);
    for (int frames = 0; frames < 3 && (frames == 0 || window.needsRender()); ++frames) {
        drawFrame();
        // After the lift the shadow must be made for the final size; a stretched one left in place
        // would stay slightly wrong for as long as the layer is still.
        EXPECT_EQ(window.lastRenderStats().shadowsStretched, 0);
    }
    EXPECT_FALSE(window.needsRender());
}

TEST_F(LayerActionsTest, TheGridShowsAndTheBubbleHidesOnlyWhileALayerIsDragged) {
    open();
    setLayers({photoLayer(300, {}, true)});
    auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(0));
    ASSERT_TRUE(photo);
    auto bubble = photo->replaceIndicatorView();
    ASSERT_TRUE(bubble);
    // The bubble belongs to a container of the screen and not to the layer's view, so hiding or
    // removing it has to be done separately from the layer.
    EXPECT_EQ(bubble->superview(), screen->modelReplaceButtonView.get());
    EXPECT_FALSE(bubble->isHidden());
    const auto grid = screen->backgroundView->gridView();

    // A drag by touches, watched between its events.
    auto& window = host();
    const auto from = fromCenter(-30, -30);
    window.sendTouches({{1, ui::Touch::Phase::Began, from}});
    advance(0.02);
    for (int step = 1; step <= 6; ++step) {
        window.sendTouches({{1, ui::Touch::Phase::Moved, {from.x + 10 * step, from.y}}});
        advance(0.02);
        // Past the finger's slop the layer moves.
        if (step > 3) {
            EXPECT_FALSE(grid->isHidden()) << step;
            EXPECT_TRUE(bubble->isHidden()) << step;
        }
    }
    window.sendTouches({{1, ui::Touch::Phase::Ended, {from.x + 60, from.y}}});
    settle();
    EXPECT_TRUE(grid->isHidden());
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_EQ(kinds().back(), EditRecordType::changeFrame);

    // The rule by state, and for a layer that is no template subject.
    for (auto [state, hidden] : {std::pair{State::Began, true}, std::pair{State::Changed, false},
                                 std::pair{State::Ended, true}, std::pair{State::Cancelled, true}}) {
        // Each pair holds a state and whether the grid should be hidden after it. The bubble is
        // its opposite: in Changed the grid shows and the bubble hides, and in the other three
        // states it is the other way round.
        screen->layerActions().didChangeTransformState(photo.get(), state);
        EXPECT_EQ(grid->isHidden(), hidden);
        EXPECT_EQ(bubble->isHidden(), !hidden);
    }
    // Once the layer is no longer replaceable, the end of a drag must not bring the bubble back as
    // it did a moment ago.
    std::dynamic_pointer_cast<CutoutEditRenderModel>(photo->editRenderModel())->canReplace = false;
    screen->layerActions().didChangeTransformState(photo.get(), State::Ended);
    EXPECT_TRUE(bubble->isHidden());
}

TEST_F(LayerActionsTest, DeleteTakesViewBubbleAndModelAwayWithOneStep) {
    open();
    // Six different photos: the add-photo tool is off until one goes.
    std::vector<std::shared_ptr<EditRenderModel>> layers;
    for (int i = 0; i < 6; ++i)
        layers.push_back(photoLayer(300, gfx::AffineTransform::translation(20 * i - 50, 0), i == 5));
    // The main bar's last tool.
    const auto addPhoto = screen->editBarView->editBarItems.back();
    setLayers(layers);
    // The item is brought up to date by hand after the layers were set. After the deletion below
    // the test makes no such call, so the delete action itself has to turn the tool on again.
    screen->toolBars().updateAddPhotoItem();
    EXPECT_FALSE(addPhoto->isUserInteractionEnabled());

    auto doomed = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(5));
    const auto id = doomed->editRenderModel()->id;
    // The bubble is watched weakly, to show that it is really released. The layer's view is held
    // by a shared pointer instead, so that its superview can still be read after the deletion.
    const std::weak_ptr<ui::View> bubble = doomed->replaceIndicatorView();
    ASSERT_TRUE(bubble.lock());
    // Above the bubble, which covers the layer's middle.
    tap(fromCenter(50, -48));
    settle();
    ASSERT_EQ(selected(), doomed);
    // The test taps the button that the selection frame shows, so the touch path is covered as
    // well as the action behind it.
    const auto& corners = screen->editOperationView->actionViewOptions();
    ASSERT_TRUE(corners && corners->topRight);
    const auto records = screen->history().records().size();
    tap(centerOf(*corners->topRight));
    settle();

    EXPECT_EQ(screen->renderViews().size(), 5u);
    EXPECT_EQ(doomed->superview(), nullptr);
    EXPECT_FALSE(bubble.lock());
    const auto ids = documentIds();
    // The layer has to be gone from the document too, and not just from the screen, or saving
    // would bring it back.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    EXPECT_EQ(screen->editModel().renderData.size(), 5u);
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::removeItem);
    // The record names the removed layer by its id, which was noted before the deletion.
    EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{id});
    EXPECT_EQ(selected(), nullptr);
    EXPECT_TRUE(addPhoto->isUserInteractionEnabled());
}

// ---- re-cut, replace, text edit, mirror --------------------------------------------------------------

TEST_F(LayerActionsTest, ReCutTakesTheNewCutOutKeepsTheTransformAndStartsWithoutDetectionNextTime) {
    open();
    auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(0));
    photo->setShouldAICutout(true);
    // A scale, a turn and a shift together, so that losing any one of them in the re-cut shows in
    // the comparison with the placed transform.
    photo->setTrans(gfx::AffineTransform::scale(0.4, 0.4)
                        .concatenating(gfx::AffineTransform::rotation(0.3))
                        .concatenating(gfx::AffineTransform::translation(12, -8)));
    screen->editOperationView->setTargetView(photo, screen->layerActions().makeOperationButtons(photo),
                                             false);
    // Puts the new position into the history before the count is taken, so the step recorded later
    // is the re-cut alone.
    screen->record(EditRecordType::changeFrame, std::vector<std::string>{photo->editRenderModel()->id});
    const auto placed = photo->trans();

    std::vector<cutout::CutoutStyleModel> opened;
    std::function<void(EditorRoutes::Presenter, cutout::CutoutStyleModel)> done;
    // Takes the place of the cut-out screen: it keeps the model it was opened with and the
    // callback, and the test decides when, or whether, to finish.
    EditorRoutes::shared().cutoutScreen = [&](const EditorRoutes::Presenter& editor,
                                              cutout::CutoutStyleModel model, auto finished) {
        EXPECT_EQ(editor, screen);
        opened.push_back(std::move(model));
        done = std::move(finished);
    };

    // Closed without done: nothing changes.
    const auto records = screen->history().records().size();
    const auto model = photo->editRenderModel();
    screen->layerActions().cutoutLayer(photo);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isNeedAi);
    // Dropping the callback without calling it is the same to the editor as a screen that was
    // closed without a result.
    done = nullptr;
    settle();
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_EQ(selected(), photo);

    // Done: the layer shows the new cut-out where it stood.
    screen->layerActions().cutoutLayer(photo);
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_TRUE(done);
    // The new picture is 200 wide, so the width read from the layer afterwards tells the new
    // cut-out from the old one.
    cutout::CutoutStyleModel result(fixtures::solid(200, 100, testkit::blue));
    result.maskID = "new-mask";
    done(ui::make<ui::ViewController>(), result);
    settle();
    const auto layer = std::dynamic_pointer_cast<CutoutEditRenderModel>(photo->editRenderModel());
    ASSERT_TRUE(layer && layer->cutoutModel);
    EXPECT_EQ(layer->cutoutModel->maskID, "new-mask");
    EXPECT_EQ(layer->originalImage()->pixelWidth(), 200);
    EXPECT_EQ(photo->trans(), placed);
    EXPECT_EQ(layer->transform, placed);
    EXPECT_EQ(selected(), nullptr);
    // The flag set at the start has been used up by the finished cut-out, which is why the third
    // opening below asks for no detection and passes on the new mask.
    EXPECT_FALSE(photo->shouldAICutout());
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::cutout);
    EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{layer->id});

    screen->layerActions().cutoutLayer(photo);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_FALSE(opened[2].isNeedAi);
    EXPECT_EQ(opened[2].maskID, "new-mask");

    // Stickers are not cut out again.
    screen->layerActions().cutoutLayer(nullptr);
    EXPECT_EQ(opened.size(), 3u);
}

// A row pairs a cartoon style with whether the new photo is fitted afresh. The row of blanks and
// line breaks expects no refit, so such text counts as no style there, though the picker still
// receives it unchanged.
struct ReplaceCase {
    const char* name;
    std::optional<std::string> cartoon;
    bool refits;
};

TEST_F(LayerActionsTest, ReplaceKeepsOrRefitsTheSubjectByItsCartoonStyle) {
    const gfx::AffineTransform placed = gfx::AffineTransform::scale(0.5, 0.5)
                                            .concatenating(gfx::AffineTransform::rotation(0.4))
                                            .concatenating(gfx::AffineTransform::translation(-20, 30));
    for (const auto& row : {ReplaceCase{"plain", std::nullopt, false}, ReplaceCase{"toon", "toon", true},
                            ReplaceCase{"blanks", " \n\t ", false}}) {
        SCOPED_TRACE(row.name);
        // Opens a new editor for each row, so that the layers, records and selection of one row
        // don't reach the next.
        open();
        setLayers({photoLayer(300, placed, true, row.cartoon)});
        auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(0));
        const auto bubble = photo->replaceIndicatorView();
        ASSERT_TRUE(bubble);
        EXPECT_FALSE(bubble->isHidden());
        // Switched off beforehand, so that finding it on later proves that the finished
        // replacement did it.
        screen->layerOrder().canShowTapGuideView = false;

        std::vector<EditorRoutes::PhotoPickerRequest> requests;
        EditorRoutes::PhotoPicked picked;
        // Keeps the request and the callback in place of showing a picker. The callback is then
        // called twice, first without a photo and then with one.
        EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter&,
                                                 const EditorRoutes::PhotoPickerRequest& request,
                                                 auto callback) {
            requests.push_back(request);
            picked = std::move(callback);
        };
        // Empties the events gathered so far, so the ones read below come from the tap on the
        // bubble.
        analytics.take();
        const auto records = screen->history().records().size();

        // The bubble's button starts it; a picker closed without a photo changes nothing.
        auto button = std::dynamic_pointer_cast<ModelReplaceIndicatorView>(bubble)->button();
        tap(centerOf(*button));
        settle();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].cartoon, row.cartoon);
        EXPECT_TRUE(requests[0].aiCutout);
        EXPECT_EQ(requests[0].sampleType, 2);
        EXPECT_EQ(selected(), photo);
        const auto events = analytics.takeParameter("Content");
        EXPECT_NE(std::find(events.begin(), events.end(),
                            std::pair<std::string, std::string>{"SelectPhotoClick", "Replace"}),
                  events.end());
        // The missing first picture is what makes this count as no photo, although a second one is
        // given.
        picked(nullptr, fixtures::solid(10, 10), nullptr, false);
        settle();
        EXPECT_EQ(screen->history().records().size(), records);
        EXPECT_FALSE(bubble->isHidden());
        EXPECT_FALSE(screen->layerOrder().canShowTapGuideView);

        picked(fixtures::solid(400, 200, testkit::blue), fixtures::solid(400, 200, testkit::blue), nullptr,
               true);
        settle();
        const auto layer = std::dynamic_pointer_cast<CutoutEditRenderModel>(photo->editRenderModel());
        ASSERT_TRUE(layer->cutoutModel);
        EXPECT_TRUE(layer->cutoutModel->isSample);
        EXPECT_FALSE(layer->cutoutModel->isTemplate);
        EXPECT_EQ(layer->originalImage()->pixelWidth(), 400);
        if (row.refits) {
            const auto canvas = screen->centerView->bounds().size;
            // The refit fits the subject into 70 % of the canvas, a box of 210 by 210 on a canvas
            // of 300. The new transform is this scale alone, so the earlier turn and shift are
            // dropped.
            const double scale = photo->fitScale(0.7 * canvas.width, 0.7 * canvas.height);
            EXPECT_EQ(photo->trans(), gfx::AffineTransform::scale(scale, scale));
        } else {
            EXPECT_EQ(photo->trans(), placed);
        }
        EXPECT_EQ(layer->transform, photo->trans());
        // The bubble invites the user to replace the template's subject, so it goes once that has
        // been done. The closed picker above had left it showing.
        EXPECT_TRUE(bubble->isHidden());
        EXPECT_TRUE(screen->layerOrder().canShowTapGuideView);
        ASSERT_EQ(screen->history().records().size(), records + 1);
        EXPECT_EQ(kinds().back(), EditRecordType::replace);
        EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{layer->id});
        // Lets the history finish its writes before the next row opens another editor, with a
        // limit so that a stuck write cannot hang the test.
        core::RunLoop::main().runUntil([&] { return screen->history().pendingWrites() == 0; }, 20);
    }
}

TEST_F(LayerActionsTest, TextEditHandsOverTheTextAndItsWidthAndRecordsTheResult) {
    open();
    auto text = std::make_shared<TextRenderModel>();
    text::TextModel words;
    words.title = "Hello there";
    text->renderData.emplace(words);
    // Set before the text is rendered, so that the rendered text and the width checked below
    // include it.
    text->renderData->padding = 6;
    text->renderImage();
    setLayers({photoLayer(300), text});
    auto textView = std::dynamic_pointer_cast<TextRenderView>(layerView(1));
    ASSERT_TRUE(textView);

    std::vector<std::pair<std::optional<text::TextModel>, double>> opened;
    std::function<void(text::TextModel)> done;
    EditorRoutes::shared().textScreen = [&](const EditorRoutes::Presenter&,
                                            std::optional<text::TextModel> model, double width,
                                            auto finished) {
        opened.emplace_back(std::move(model), width);
        done = std::move(finished);
    };
    const auto records = screen->history().records().size();
    screen->layerActions().editTextLayer(textView);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_TRUE(opened[0].first);
    EXPECT_EQ(opened[0].first->title, "Hello there");
    // Twice the padding of 6 is 12, so a larger width leaves room for the words themselves.
    EXPECT_GT(opened[0].second, 12);
    EXPECT_DOUBLE_EQ(opened[0].second, text->textSize().width);
    // Closed without a result.
    done = nullptr;
    settle();
    EXPECT_EQ(screen->history().records().size(), records);

    screen->layerActions().editTextLayer(textView);
    ASSERT_TRUE(done);
    words.title = "Bye";
    done(words);
    settle();
    // Read from the view again instead of through the earlier pointer, so the check holds even if
    // the edit gave the view another model.
    const auto edited = std::dynamic_pointer_cast<TextRenderModel>(textView->editRenderModel());
    ASSERT_TRUE(edited && edited->renderData);
    EXPECT_EQ(edited->renderData->data.title, "Bye");
    EXPECT_EQ(selected(), textView);
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::editText);
    EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{edited->id});

    // Pictures are not text.
    screen->layerActions().editTextLayer(layerView(0));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(LayerActionsTest, MirroringTwiceGivesTheOriginalPixelsWithTwoSteps) {
    open();
    // Left half red, right half blue.
    auto halves =
        fixtures::makeImage(300, 300, [](int x, int) { return x < 150 ? testkit::red : testkit::blue; });
    auto model = std::make_shared<StickerRenderModel>(StickerImageModel{"h", halves, {}});
    setLayers({model});
    auto view = layerView(0);
    // The two points lie 30 to either side of the middle, well away from the line where red meets
    // blue, so smoothing at that line cannot affect them.
    const auto left = fromCenter(-30, 0);
    const auto right = fromCenter(30, 0);
    ASSERT_TRUE(pixelNear(left, testkit::red));
    ASSERT_TRUE(pixelNear(right, testkit::blue));
    const auto records = screen->history().records().size();

    screen->layerActions().flipSelectedLayer(view);
    settle();
    EXPECT_TRUE(model->isFlip);
    EXPECT_TRUE(pixelNear(left, testkit::blue));
    EXPECT_TRUE(pixelNear(right, testkit::red));
    screen->layerActions().flipSelectedLayer(view);
    settle();
    EXPECT_FALSE(model->isFlip);
    EXPECT_TRUE(pixelNear(left, testkit::red));
    EXPECT_TRUE(pixelNear(right, testkit::blue));
    ASSERT_EQ(screen->history().records().size(), records + 2);
    // The count from before is the index of the first new record: with 3 earlier records, the two
    // steps are at 3 and 4.
    EXPECT_EQ(kinds()[records], EditRecordType::mirror);
    EXPECT_EQ(kinds()[records + 1], EditRecordType::mirror);
    EXPECT_EQ(screen->history().records().back().targetModelIDs, std::vector<std::string>{model->id});
}

TEST_F(LayerActionsTest, TheBubbleContainerPassesTapsThroughExceptOnButtons) {
    auto container = ui::make<ReplaceIndicatorContainerView>(gfx::Rect{0, 0, 300, 300});
    auto bubble = ui::make<ModelReplaceIndicatorView>();
    container->addSubview(bubble);
    bubble->setCenter({150, 150});
    // Both views have to be laid out by hand, as they are in no window; without it the frames read
    // below would not be set yet.
    container->layoutIfNeeded();
    bubble->layoutIfNeeded();

    // The button is centred across the bubble: with a bubble 100 wide it would start at (100 − 73)
    // / 2 = 13.5.
    EXPECT_EQ(bubble->button()->frame(), (gfx::Rect{(bubble->bounds().width() - 73) / 2, 0, 73, 76}));
    EXPECT_EQ(bubble->label()->frame().y(), 73);
    EXPECT_EQ(bubble->label()->frame().width(), bubble->bounds().width());
    EXPECT_EQ(bubble->label()->text(), "Replace");
    // The label starts at 73 while the button ends at 76, so the two overlap by 3 points. The
    // height is the label's own plus 76, which leaves 3 points free below the label.
    EXPECT_DOUBLE_EQ(bubble->bounds().height(), bubble->label()->bounds().height() + 76);

    const auto inContainer = [&](gfx::Point point) { return bubble->convert(point, container.get()); };
    EXPECT_EQ(container->hitTest({5, 5}, nullptr), nullptr);
    EXPECT_EQ(container->hitTest(inContainer({bubble->bounds().width() / 2, 30}), nullptr),
              bubble->button().get());
    // At 77 the point is below the button's end at 76 and on the label, so the touch passes
    // through to whatever lies under the container.
    EXPECT_EQ(container->hitTest(inContainer({bubble->bounds().width() / 2, 73 + 4}), nullptr), nullptr);

    // The tap hands over the layer, or none once it has gone.
    std::vector<CutoutImageRenderView*> calls;
    bubble->shouldReplaceModel = [&](std::shared_ptr<CutoutImageRenderView> view) {
        // Stored as a plain pointer, because a shared one kept here would hold the layer alive and
        // the second press would still find it.
        calls.push_back(view.get());
    };
    {
        auto layer = ui::make<CutoutImageRenderView>(nullptr, gfx::Rect{0, 0, 100, 100});
        bubble->targetView = layer;
        bubble->handleButtonClick();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], layer.get());
    }
    // The layer ended with the block above and the bubble holds it weakly, so the handler still
    // runs and passes on null.
    bubble->handleButtonClick();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], nullptr);
}

} // namespace
} // namespace editor
