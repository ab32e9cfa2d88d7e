/*
 * Opens the full-screen image preview over a plain presenter and works it with simulated gestures.
 * The preview keeps separate scale, rotation and move transforms and shows their product on the
 * image view, so the tests check both the parts and the result. Where timing matters they also
 * read the presentation layer, which holds what is on screen during an animation, while the view
 * itself already has the final value. Most tests let the screen settle between gestures, so each
 * starts from a finished state.
 */
#include <cutout/CutoutPreviewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/Window.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <cmath>

namespace cutout {
namespace {

constexpr double W = 390;
constexpr double H = 844;

// The length of the (a, c) pair, which a rotation leaves alone, so the scale can be read from a
// turned image too. Scale 2 turned by 0.5 radians gives 1.755 and 0.959 in size, and their root
// sum of squares is 2. This holds for transforms that scale both axes equally.
double scaleOf(const gfx::AffineTransform& t) {
    return std::sqrt(t.a * t.a + t.c * t.c);
}

class CutoutPreviewTest : public testkit::ScreenTest {
protected:
    CutoutPreviewTest() : ScreenTest({W, H}, 1.0) {
        presenter = ui::make<foundation::BaseController>();
        present(presenter);
        // Twice as wide as high, so a frame that lost the aspect ratio shows up in the sizes;
        // plain red makes it easy to find in the pixels.
        picture = gfx::ImageRenderer({200, 100}).image([](gfx::Context& context) {
            context.setFillColor(gfx::Color::rgb(1, 0, 0));
            context.fillRect({0, 0, 200, 100});
        });
    }

    // Sets the inset, mode and image before presenting, and returns only after the animated
    // presentation has ended, so frames can be read and gestures sent at once. The preview must be
    // dismissed before the next call within a test, as one presenter shows them all.
    std::shared_ptr<CutoutPreviewController> open(double inset = 66, bool onlyScale = false) {
        auto preview = ui::make<CutoutPreviewController>();
        preview->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        preview->setContentInsert(inset);
        preview->setOnlyScale(onlyScale);
        preview->close = [this] { ++closes; };
        preview->setImage(picture);
        presenter->present(preview, true);
        settle();
        return preview;
    }

    gfx::Point middle() const { return {W / 2, H / 2}; }

    std::shared_ptr<foundation::BaseController> presenter;
    std::shared_ptr<gfx::Image> picture;
    int closes{0};
};

TEST_F(CutoutPreviewTest, TheImageKeepsItsAspectBetweenTheMarginsCentredOnTheScreen) {
    // The 2:1 picture fills the width between the margins: 390 - 132 = 258 wide gives 129 high,
    // and with no inset 390 gives 195. Centring puts the tops at 357.5 and 324.5, which integral()
    // brings to whole points.
    const struct {
        double inset;
        gfx::Rect frame;
    } cases[] = {
        {66, gfx::Rect{66, (H - 129) / 2, W - 132, 129}.integral()},
        {0, gfx::Rect{0, (H - 195) / 2, W, 195}.integral()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inset);
        auto preview = open(c.inset);
        EXPECT_EQ(preview->imageView().frame(), c.frame);
        EXPECT_EQ(preview->imageView().image(), picture);
        EXPECT_TRUE(pixelNear({W / 2, H / 2}, testkit::red));
        EXPECT_EQ(preview->view()->backgroundColor()->components(),
                  foundation::ColorUtilities::black1().components());
        EXPECT_EQ(preview->backButton().frame(), (gfx::Rect{16, foundation::safeAreaTop() + 10, 24, 24}));
        preview->dismiss(false);
        settle();
    }
    // No image changes nothing.
    auto preview = open();
    const gfx::Rect frame = preview->imageView().frame();
    // Null is ignored rather than clearing the view, so the picture and its frame stay.
    preview->setImage(nullptr);
    EXPECT_EQ(preview->image(), picture);
    EXPECT_EQ(preview->imageView().frame(), frame);
}

TEST_F(CutoutPreviewTest, MovesTurnsAndComesBackWithADoubleTap) {
    auto preview = open();
    const gfx::Rect initial = preview->imageView().frame();
    drag(middle(), {middle().x + 40, middle().y + 30}, 10);
    settle();
    EXPECT_NEAR(preview->moveTrans().tx, 40, 1);
    EXPECT_NEAR(preview->moveTrans().ty, 30, 1);
    rotate(middle(), 0.5);
    settle();
    // For a pure rotation a is the cosine and b the sine, so this recovers the angle in radians.
    EXPECT_NEAR(std::atan2(preview->rotateTrans().b, preview->rotateTrans().a), 0.5, 0.02);
    pinch(middle(), 2);
    settle();
    EXPECT_NEAR(scaleOf(preview->scaleTrans()), 2, 0.05);
    // Scale, then rotation, then translation.
    const auto shown = preview->imageView().transform();
    // The order matters because a translation applied last is not scaled: the 40-point move stays
    // 40, where a scale of 2 applied after it would make it 80.
    const auto expected =
        preview->scaleTrans().concatenating(preview->rotateTrans()).concatenating(preview->moveTrans());
    EXPECT_NEAR(shown.a, expected.a, 1e-9);
    EXPECT_NEAR(shown.c, expected.c, 1e-9);
    EXPECT_NEAR(shown.tx, expected.tx, 1e-9);
    EXPECT_NE(preview->imageView().frame(), initial);

    tap(middle(), 2);
    // One turn, not a settle: the reset has to be immediate, and waiting would hide an animation
    // from the presentation check below.
    runTurns(1);
    EXPECT_EQ(preview->imageView().transform(), gfx::AffineTransform::identity());
    EXPECT_EQ(preview->imageView().frame(), initial);
    EXPECT_EQ(preview->imageView().layer()->presentation().transform, gfx::AffineTransform::identity());
}

TEST_F(CutoutPreviewTest, OnlyScaleIgnoresMovesAndTurnsButPinches) {
    auto preview = open(0, true);
    drag(middle(), {middle().x + 40, middle().y + 30}, 10);
    // The pan accepts up to two touches, so a two-finger drag must be ignored as well.
    host().twoFingerDrag(middle(), {middle().x - 50, middle().y});
    rotate(middle(), 0.6);
    settle();
    EXPECT_EQ(preview->imageView().transform(), gfx::AffineTransform::identity());
    pinch(middle(), 1.5);
    settle();
    EXPECT_NEAR(scaleOf(preview->imageView().transform()), 1.5, 0.05);
    // The pinch is centred on the image's own centre, so it must bring in no shift.
    EXPECT_NEAR(preview->imageView().transform().tx, 0, 1e-9);
}

TEST_F(CutoutPreviewTest, APinchSpringsBackIntoHalfToTenTimes) {
    // The second pinch multiplies the first: 4 x 3 = 12 falls back to 10, 0.5 x 0.6 = 0.3 rises to
    // 0.5, and 2 x 1 = 2 is within the range and stays.
    const struct { double first, second, settled; } cases[] = {{4, 3, 10}, {0.5, 0.6, 0.5}, {2, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settled);
        auto preview = open();
        pinch(middle(), c.first);
        settle();
        pinch(middle(), c.second);
        const double ended = c.first * c.second;
        auto presented = [&] { return scaleOf(preview->imageView().layer()->presentation().transform); };
        // No settle after the second pinch: the screen must still show the overshoot, while
        // scaleTrans, read next, already holds the limited value.
        EXPECT_NEAR(presented(), ended, 0.1);
        EXPECT_NEAR(scaleOf(preview->scaleTrans()), c.settled, 0.05);
        advance(0.1);
        if (ended != c.settled) {
            // After 0.1 seconds the image must still be on its way, which rules out a jump; by
            // 0.21 seconds it must have arrived.
            EXPECT_GT(std::abs(presented() - c.settled), 0.01);
        }
        advance(0.11);
        EXPECT_NEAR(presented(), c.settled, 0.05);
        preview->dismiss(false);
        settle();
    }
}

TEST_F(CutoutPreviewTest, BackResetsClosesOnceAndDismisses) {
    auto preview = open();
    pinch(middle(), 2);
    settle();
    ASSERT_EQ(presenter->presentedViewController(), preview.get());
    tap(preview->backButton());
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(preview->scaleTrans(), gfx::AffineTransform::identity());
    EXPECT_EQ(preview->imageView().transform(), gfx::AffineTransform::identity());
    // The preview has dismissed itself: the test calls no dismiss after tapping the button.
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    // The back button takes touches up to 10 points outside it.
    auto again = open();
    const gfx::Rect button = again->backButton().frame();
    // 8 points past the corner in both directions, so outside the visible button but within its
    // 10-point margin.
    tap({button.maxX() + 8, button.maxY() + 8});
    settle();
    EXPECT_EQ(closes, 2);
}

TEST_F(CutoutPreviewTest, PanPinchAndRotationCombineTheDoubleTapWithNone) {
    auto preview = open();
    ui::GestureRecognizer* combinable[] = {&preview->moveGes(), &preview->scaleGes(), &preview->rotateGes()};
    for (auto* first : combinable) {
        // Includes each recognizer paired with itself, and both orders of every pair.
        for (auto* second : combinable)
            EXPECT_TRUE(preview->gestureRecognizerShouldRecognizeSimultaneously(*first, *second));
        EXPECT_FALSE(preview->gestureRecognizerShouldRecognizeSimultaneously(*first, preview->tapGes()));
        EXPECT_FALSE(preview->gestureRecognizerShouldRecognizeSimultaneously(preview->tapGes(), *first));
    }
    // So the refusal applies when exactly one of the two is the tap.
    EXPECT_TRUE(
        preview->gestureRecognizerShouldRecognizeSimultaneously(preview->tapGes(), preview->tapGes()));
    EXPECT_EQ(preview->tapGes().numberOfTapsRequired(), 2);
    EXPECT_EQ(preview->moveGes().maximumNumberOfTouches(), 2);
    const auto& recognizers = preview->view()->gestureRecognizers();
    ASSERT_EQ(recognizers.size(), 4u);
    // Compared by address: the accessors must give the very recognizers attached to the view, with
    // the double tap first and the rotation last.
    EXPECT_EQ(recognizers[0].get(), &preview->tapGes());
    EXPECT_EQ(recognizers[3].get(), &preview->rotateGes());
}

} // namespace
} // namespace cutout
