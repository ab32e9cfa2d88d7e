/*
 * Checks the geometry of the view in which a photo is placed behind a crop frame: the frame for
 * each aspect, the fitting of the photo, pinch, pan and double tap, and the rendering of what lies
 * inside. Tests lay out a photo with place, send gestures or set frames, and compare the photo's
 * frame with the mask's crop rectangle. Layout passes fit the photo again until a pinch turns this
 * off, and a double tap turns it back on, so the state left by one gesture decides what the next
 * layout does.
 */
#include "support/SnapshotFile.h"

#include <ai/background/AIBackgroundResizeMaskView.h>
#include <ai/background/AIBackgroundResizeView.h>

#include <foundation/ScreenMetrics.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/GestureRecognizer.h>
#include <ui/ImageView.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/ShapeLayer.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/Path.h>

#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// In points. It takes up rounding in the double arithmetic and is far too small to hide a wrong
// placement.
constexpr double kTolerance = 1e-6;

// A photo of `width` × `height` points: red above `split` (a fraction of the height), blue below.
std::shared_ptr<gfx::Image> photo(int width, int height, double split = 1.0) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With a split of 0.5 and 200 rows, rows 0 to 99 are red and 100 to 199 blue. The
            // default of 1 makes every row red.
            const bool top = y < split * height;
            pixels.insert(pixels.end(),
                          {std::uint8_t(top ? 220 : 20), 20, std::uint8_t(top ? 20 : 220), 255});
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

class ResizeViewTest : public testkit::ScreenTest {
protected:
    // The view fills this screen, so a centred photo has its middle at (187.5, 300). Most numbers
    // below follow from that.
    ResizeViewTest() : ScreenTest({375, 600}, 1.0) {}

    void SetUp() override {
        root = ui::make<ui::ViewController>();
        present(root);
        root->view()->setBackgroundColor(gfx::Color::white());
        resize = ui::make<AIBackgroundResizeView>(gfx::Rect{0, 0, 375, 600});
        root->view()->addSubview(resize);
        // One layout pass before the test body, so that the mask and image view have their frames.
        runTurns();
    }

    // The photo is given both to the view and to its image view. The layout pass then fits it, but
    // only while shouldLayoutSubview is true; after a pinch the old placement stays.
    void place(std::shared_ptr<gfx::Image> image) {
        resize->setImage(image);
        resize->imageView()->setImage(image);
        resize->setNeedsLayout();
        runTurns();
    }
    gfx::Rect crop() const { return resize->resizeMaskView()->cropRect(); }
    gfx::Rect placed() const { return resize->imageView()->frame(); }
    // Where `point` lies in the photo, as fractions of its frame.
    gfx::Point within(gfx::Point point) const {
        // For a frame that starts at x = 24 and is 327 wide, x = 150 gives (150 − 24) / 327, about
        // 0.385. A point that a pinch holds still keeps this value while the frame grows.
        const auto frame = placed();
        return {(point.x - frame.minX()) / frame.width(), (point.y - frame.minY()) / frame.height()};
    }
    // Records whether the grid was hidden each time one of the view's recognisers changed.
    std::vector<bool>& watchGrid() {
        // Call it once in a test, since each call adds another target to the same recognisers. The
        // returned vector is the live one and fills up as later gestures run.
        for (const auto& recognizer : resize->gestureRecognizers())
            recognizer->addTarget([this](ui::GestureRecognizer& changed) {
                if (changed.state() == ui::GestureRecognizer::State::Changed)
                    gridWhileChanging.push_back(resize->resizeMaskView()->gridLayer()->isHidden());
            });
        return gridWhileChanging;
    }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<AIBackgroundResizeView> resize;
    std::vector<bool> gridWhileChanging;
};

TEST_F(ResizeViewTest, TheMaskFramesTheAspectInsideTheInset) {
    struct Case {
        double aspect;
        gfx::Rect crop;
    };
    // An inset of 24 leaves 327 × 552. Aspect 1 takes 327 × 327, centred at y = (600 − 327) / 2 =
    // 136.5. Aspect 2 halves the height to 163.5. Aspect 0.5 would need a height of 654, so the
    // height limits it: 552 high, 276 wide, x = (375 − 276) / 2 = 49.5.
    const std::vector<Case> cases{
        {1, {24, 136.5, 327, 327}},
        {2, {24, 218.25, 327, 163.5}},
        {0.5, {49.5, 24, 276, 552}},
    };
    auto& mask = *resize->resizeMaskView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aspect);
        mask.setAspect(c.aspect);
        EXPECT_NEAR(mask.cropRect().minX(), c.crop.minX(), kTolerance);
        EXPECT_NEAR(mask.cropRect().minY(), c.crop.minY(), kTolerance);
        EXPECT_NEAR(mask.cropRect().width(), c.crop.width(), kTolerance);
        EXPECT_NEAR(mask.cropRect().height(), c.crop.height(), kTolerance);

        // Clear inside, black at 0.4 over the white page outside, the main colour on the border.
        runTurns();
        auto image = snapshot();
        ASSERT_TRUE(image);
        const auto& r = c.crop;
        // Three points below the upper third line and midway between the vertical ones, so the
        // sample does not sit on a grid position.
        EXPECT_TRUE(pixelNear(*image, r.midX(), r.midY() - r.height() / 6 + 3, {255, 255, 255, 255}));
        // Black at 0.4 over white leaves 255 × 0.6 = 153 in each channel.
        EXPECT_TRUE(pixelNear(*image, r.minX() / 2 + 1, r.midY(), {153, 153, 153, 255}));
        EXPECT_TRUE(pixelNear(*image, r.midX(), r.minY() / 2, {153, 153, 153, 255}));
        // Edges such as 49.5 and 136.5 fall between pixels and may blend, hence the wider
        // tolerance of 12 on the border.
        EXPECT_TRUE(pixelNear(*image, r.minX(), r.midY() + 5, {252, 66, 107, 255}, 12));
        EXPECT_TRUE(pixelNear(*image, r.midX() + 7, r.maxY(), {252, 66, 107, 255}, 12));
    }
}

TEST_F(ResizeViewTest, TheGridLiesAtTheThirdsOneDevicePixelWide) {
    auto& mask = *resize->resizeMaskView();
    mask.setAspect(1);
    const auto& grid = *mask.gridLayer();
    EXPECT_TRUE(grid.isHidden());
    EXPECT_DOUBLE_EQ(grid.lineWidth(), 1 / foundation::screenScale());
    const auto r = mask.cropRect();
    gfx::Path expected;
    // The segments are added in the order the comparison expects, vertical before horizontal for
    // each third. With a frame of 327 from x = 24 the vertical lines lie at 133 and 242.
    for (int i = 1; i <= 2; ++i) {
        expected.moveTo({r.minX() + r.width() * i / 3, r.minY()});
        expected.lineTo({r.minX() + r.width() * i / 3, r.maxY()});
        expected.moveTo({r.minX(), r.minY() + r.height() * i / 3});
        expected.lineTo({r.maxX(), r.minY() + r.height() * i / 3});
    }
    EXPECT_EQ(grid.path(), expected);
    EXPECT_EQ(mask.lineLayer()->path(), gfx::Path::rect(r));
}

TEST_F(ResizeViewTest, ThePhotoIsCentredAndFittedNeverEnlarged) {
    struct Case {
        int width;
        int height;
        gfx::Size placed;
    };
    // 4000 × 3000 shrinks to the frame's width of 327, with a height of 327 × 3 / 4 = 245.25. 100
    // × 50 already fits and keeps its size.
    for (const auto& c : {Case{4000, 3000, {327, 245.25}}, Case{100, 50, {100, 50}}}) {
        SCOPED_TRACE(c.width);
        place(photo(c.width, c.height));
        EXPECT_NEAR(placed().width(), c.placed.width, kTolerance);
        EXPECT_NEAR(placed().height(), c.placed.height, kTolerance);
        EXPECT_NEAR(placed().midX(), 187.5, kTolerance);
        EXPECT_NEAR(placed().midY(), 300, kTolerance);
    }

    // Without a photo only the centre moves.
    auto empty = ui::make<AIBackgroundResizeView>(gfx::Rect{0, 0, 200, 100});
    empty->imageView()->setFrame({0, 0, 30, 20});
    empty->resetImageLayout();
    // The centre of 200 × 100 is (100, 50), so a 30 × 20 image starts at (100 − 15, 50 − 10) =
    // (85, 40) and its size is left alone.
    EXPECT_EQ(empty->imageView()->frame(), (gfx::Rect{85, 40, 30, 20}));
}

TEST_F(ResizeViewTest, APinchKeepsItsPointAndStopsTheRefitsUntilADoubleTap) {
    place(photo(400, 300));
    auto& grid = watchGrid();
    // Off the photo's centre on purpose: scaling about the centre would move this point and fail
    // the check.
    const gfx::Point anchor{150, 300};
    const gfx::Point before = within(anchor);
    pinch(anchor, 1.5);
    const gfx::Point after = within(anchor);
    EXPECT_NEAR(after.x, before.x, kTolerance);
    EXPECT_NEAR(after.y, before.y, kTolerance);
    // Only a lower bound, about 392 points; the exact scale reached is not what this test is
    // about.
    EXPECT_GT(placed().width(), 327 * 1.2);
    EXPECT_FALSE(resize->shouldLayoutSubview());
    ASSERT_FALSE(grid.empty());
    EXPECT_TRUE(std::find(grid.begin(), grid.end(), true) == grid.end()) << "shown while changing";
    EXPECT_TRUE(resize->resizeMaskView()->gridLayer()->isHidden()) << "hidden once released";

    // Layout passes leave the placement alone.
    const auto pinched = placed();
    // The new height forces a layout pass, which would fit and centre the photo again if refits
    // were still on.
    resize->setFrame({0, 0, 375, 580});
    runTurns();
    EXPECT_EQ(placed(), pinched);

    tap(gfx::Point{187, 290}, 2);
    EXPECT_TRUE(resize->shouldLayoutSubview());
    // Moves time on so that the return to the fitted placement is finished before it is measured.
    advance(0.25);
    EXPECT_NEAR(placed().width(), crop().width(), kTolerance);
    // Half of the new height of 580, so the refit uses the present size and not the one before the
    // pinch.
    EXPECT_NEAR(placed().midY(), 290, kTolerance);
}

TEST_F(ResizeViewTest, APanAloneKeepsTheRefitsAndAShownGrid) {
    place(photo(400, 300));
    auto& grid = watchGrid();
    // Moves by 40 both ways: the centre goes from (187.5, 300) to (227.5, 340).
    drag({187, 300}, {227, 340});
    EXPECT_NEAR(placed().midX(), 227.5, kTolerance);
    EXPECT_NEAR(placed().midY(), 340, kTolerance);
    EXPECT_TRUE(resize->shouldLayoutSubview());
    ASSERT_FALSE(grid.empty());
    EXPECT_TRUE(std::find(grid.begin(), grid.end(), true) == grid.end());
    EXPECT_TRUE(resize->resizeMaskView()->gridLayer()->isHidden());

    // Unlike a pinch, a pan does not survive a layout pass: the photo is centred again, now at 500
    // / 2 = 250.
    resize->setFrame({0, 0, 375, 500});
    runTurns();
    EXPECT_NEAR(placed().midX(), 187.5, kTolerance);
    EXPECT_NEAR(placed().midY(), 250, kTolerance);
}

TEST_F(ResizeViewTest, ReleasedPinchesAreClampedBetweenAQuarterAndFourTimesTheFrame) {
    struct Case {
        const char* name;
        double reached;
        gfx::Size ends;
        bool aboutThePinch;
    };
    // The frame is 327 wide and the fitted photo 327 × 245.25. Four times that is 1308 × 981, a
    // quarter 81.75 × 61.3125. The pinches aim at widths of 2000 and 40, beyond either limit.
    const std::vector<Case> cases{
        {"too large", 2000, {1308, 981}, true},
        {"too small", 40, {81.75, 61.3125}, false},
    };
    const gfx::Point anchor{200, 280};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(photo(400, 300));
        // The pinch of the case before turned refits off, so place alone would leave the photo at
        // its clamped size. The reset brings the width back to 327.
        resize->setShouldLayoutSubview(true);
        resize->resetImageLayout();
        const gfx::Point before = within(anchor);
        // The placement as the last change of the pinch left it.
        std::optional<gfx::Rect> released;
        for (const auto& recognizer : resize->gestureRecognizers())
            recognizer->addTarget([&](ui::GestureRecognizer& changed) {
                if (changed.state() == ui::GestureRecognizer::State::Changed)
                    released = placed();
            });
        // The scale that leads from the present width to the wanted one: 2000 / 327 is about 6.1,
        // 40 / 327 about 0.12.
        pinch(anchor, c.reached / placed().width());
        ASSERT_TRUE(released);
        EXPECT_NEAR(placed().width(), c.ends.width, 1e-3);
        EXPECT_NEAR(placed().height(), c.ends.height, 1e-3);
        // The two limits correct about different points: a photo too large is scaled back about
        // the pinch, one too small about its own centre.
        if (c.aboutThePinch) {
            EXPECT_DOUBLE_EQ(placed().width(), 4 * crop().width());
            EXPECT_NEAR(within(anchor).x, before.x, kTolerance);
            EXPECT_NEAR(within(anchor).y, before.y, kTolerance);
        } else {
            EXPECT_NEAR(placed().midX(), released->midX(), kTolerance) << "about its own centre";
            EXPECT_NEAR(placed().midY(), released->midY(), kTolerance);
        }
    }
}

TEST_F(ResizeViewTest, ADraggedPhotoKeepsATenthInsideTheFrame) {
    struct Case {
        const char* name;
        gfx::Point by;
    };
    // Both moves are longer than the photo and the frame together, so without the limit the photo
    // would leave the frame entirely.
    for (const auto& c : {Case{"far left and up", {-600, -700}}, Case{"far right and down", {600, 700}}}) {
        SCOPED_TRACE(c.name);
        place(photo(400, 300));
        resize->resetImageLayout();
        drag({187, 300}, {187 + c.by.x, 300 + c.by.y});
        const auto w = placed().width();
        const auto h = placed().height();
        if (c.by.x < 0) {
            // The right edge ends a tenth of the width inside the frame's left edge: 24 + 32.7 −
            // 327 = −270.3.
            EXPECT_NEAR(placed().minX(), crop().minX() + 0.1 * w - w, kTolerance);
            EXPECT_NEAR(placed().minY(), crop().minY() + 0.1 * h - h, kTolerance);
        } else {
            // The mirror case: the left edge stops a tenth of the width before the frame's right
            // edge, 351 − 32.7 = 318.3.
            EXPECT_NEAR(placed().minX(), crop().maxX() - 0.1 * w, kTolerance);
            EXPECT_NEAR(placed().minY(), crop().maxY() - 0.1 * h, kTolerance);
        }
    }
}

TEST_F(ResizeViewTest, RendersWhatLiesInsideTheFrameAt800Pixels) {
    struct Case {
        double aspect;
        int width;
        int height;
    };
    // The longer side is always 800 and the aspect gives the other: 800 / 2 = 400 high for 2, 800
    // × 0.5 = 400 wide for 0.5.
    for (const auto& c : {Case{2, 800, 400}, Case{0.5, 400, 800}, Case{1, 800, 800}}) {
        SCOPED_TRACE(c.aspect);
        resize->resizeMaskView()->setAspect(c.aspect);
        place(photo(200, 200, 0.5));
        // The photo fills the frame's upper half: red over its first quarter, blue over the second.
        const auto r = crop();
        // Set by hand after place has run its layout pass, since a refit would put the photo back
        // in the middle.
        resize->imageView()->setFrame({r.minX(), r.minY(), r.width(), r.height() / 2});
        std::shared_ptr<gfx::Image> rendered;
        bool done = false;
        bool onMain = false;
        resize->renderPlacement([&](std::shared_ptr<gfx::Image> image) {
            rendered = std::move(image);
            onMain = core::RunLoop::isMainThread();
            done = true;
        });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_TRUE(onMain);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(rendered->pixelWidth(), c.width);
        EXPECT_EQ(rendered->pixelHeight(), c.height);
        const double w = c.width;
        const double h = c.height;
        // For 800 × 400 the photo covers rows 0 to 199, red up to 100 and blue from there. The
        // samples keep two pixels away from that border, where colours may mix.
        EXPECT_TRUE(pixelNear(*rendered, w / 2, 1, {220, 20, 20, 255}));
        EXPECT_TRUE(pixelNear(*rendered, w / 2, h / 4 - 2, {220, 20, 20, 255}));
        EXPECT_TRUE(pixelNear(*rendered, w / 2, h / 4 + 2, {20, 20, 220, 255}));
        EXPECT_TRUE(pixelNear(*rendered, w - 1, h / 2 - 2, {20, 20, 220, 255}));
        // Below the photo the rendering must stay transparent and not take on the page or the
        // dimming of the mask.
        for (const gfx::Point outside :
             {gfx::Point{w / 2, h / 2 + 2}, gfx::Point{1, h - 1}, gfx::Point{w - 1, h - 1}})
            EXPECT_EQ(pixelAt(*rendered, outside.x, outside.y).a, 0) << outside.x << "," << outside.y;
    }
}

TEST_F(ResizeViewTest, RendersNothingWithoutAPhotoOrAFrame) {
    struct Case {
        const char* name;
        gfx::Rect frame;
        bool withPhoto;
    };
    // In a view of 40 × 40 the inset of 24 on both sides leaves nothing, so there is no frame to
    // render.
    for (const auto& c :
         {Case{"no photo", {0, 0, 375, 600}, false}, Case{"no frame", {0, 0, 40, 40}, true}}) {
        SCOPED_TRACE(c.name);
        auto view = ui::make<AIBackgroundResizeView>(c.frame);
        root->view()->addSubview(view);
        if (c.withPhoto) {
            view->setImage(photo(10, 10));
            view->imageView()->setImage(view->image());
        }
        runTurns();
        int calls = 0;
        // Starts as a real image, so the null found later must have come from the completion.
        std::shared_ptr<gfx::Image> rendered = photo(1, 1);
        view->renderPlacement([&](std::shared_ptr<gfx::Image> image) {
            ++calls;
            rendered = std::move(image);
        });
        // Checked without a run loop turn: when there is nothing to render, the completion runs
        // before renderPlacement returns.
        EXPECT_EQ(calls, 1) << "at once";
        EXPECT_FALSE(rendered);
        view->removeFromSuperview();
    }
}

TEST_F(ResizeViewTest, Snapshot) {
    place(photo(400, 300, 0.5));
    // The grid is normally visible only while a gesture changes, so it is shown by hand for the
    // picture.
    resize->resizeMaskView()->gridLayer()->setHidden(false);
    runTurns();
    EXPECT_TRUE(snapshot(testing::snapshotFile("background_resize_mask_grid")));
}

} // namespace
} // namespace ai
