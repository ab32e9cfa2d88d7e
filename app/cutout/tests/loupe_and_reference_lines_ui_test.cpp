/*
 * Checks the loupe by the pixels it puts on screen, and the reference lines by the paths they
 * build. The loupe tests place a canvas with a blue square in a window, aim the loupe at it, let a
 * turn pass and then read colours around the loupe's centre. The reference line tests use no
 * window: they feed angles to the view and look at the returned angle, the segments in its two
 * layers and the taps that reach a recorder, which the fixture shares and takes away again.
 */
#include <cutout/MangifyRenderView.h>
#include <cutout/MangifyView.h>
#include <cutout/ReferenceLineView.h>

#include <media/RecordingHaptics.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace cutout {
namespace {

// Has to match the colour given to setBgColor in LoupeTest, 200 / 255 of green, since the probes
// compare against it.
constexpr testkit::Pixel bg{0, 200, 0, 255};

class LoupeTest : public testkit::ScreenTest {
protected:
    LoupeTest() : ScreenTest({390, 844}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        // Grey differs from the green, blue and white that the tests look for, so the window
        // showing through cannot pass for one of them.
        root->setBackgroundColor(gfx::Color::grey(0.5));
        window().setRootView(root);
        // The canvas: clear, far from the loupe, with one blue square.
        canvas = ui::make<ui::View>(gfx::Rect{20, 500, 200, 200});
        auto square = ui::make<ui::View>(gfx::Rect{45, 45, 10, 10});
        square->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
        canvas->addSubview(square);
        root->addSubview(canvas);
        // Its centre lies at (250, 150) in the window, the point that probe measures from.
        loupe = ui::make<MangifyView>(gfx::Rect{200, 100, 100, 100});
        loupe->setBgColor(gfx::Color::rgb(0, 200 / 255.0, 0));
        root->addSubview(loupe);
        runTurns(1);
    }

    // A point of the loupe, `dx` right of its centre.
    testkit::Pixel probe(double dx) { return pixelAt({250 + dx, 150}); }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::View> canvas;
    std::shared_ptr<MangifyView> loupe;
};

TEST_F(LoupeTest, ShowsTheViewAroundThePointMagnifiedOverTheBackground) {
    loupe->setRenderView(canvas);
    loupe->setZoomScale(2);
    loupe->setRenderPoint({50, 50});
    runTurns(1);
    // The square (45...55 around 50) fills 40...60 of the loupe at zoom 2.
    EXPECT_TRUE(testkit::near(probe(0), testkit::blue));
    // At zoom 2 a step of 8 on the loupe is 4 on the canvas, so this reads x = 54, still in the
    // square, while the probe at 12 reads 56, just outside.
    EXPECT_TRUE(testkit::near(probe(8), testkit::blue));
    EXPECT_TRUE(testkit::near(probe(-8), testkit::blue));
    EXPECT_TRUE(testkit::near(probe(12), bg));
    snapshot("cutout_loupe.png");

    loupe->setZoomScale(1);
    loupe->setRenderPoint({50, 50});
    runTurns(1);
    EXPECT_TRUE(testkit::near(probe(0), testkit::blue));
    // At zoom 1 the same probe reads x = 58, outside the square that it hit at zoom 2.
    EXPECT_TRUE(testkit::near(probe(8), bg));

    // At the canvas's corner: the square is far away, and beyond the corner there is no content.
    loupe->setRenderPoint({0, 0});
    runTurns(1);
    EXPECT_TRUE(testkit::near(probe(-20), bg));
    // This probe reads (20, 0), which is on the canvas but clear, while the one before reads
    // beyond its edge; both must give the background.
    EXPECT_TRUE(testkit::near(probe(20), bg));
}

TEST_F(LoupeTest, WithoutAViewOnlyTheBackgroundShowsInsideTheWhiteBorder) {
    loupe->setRenderPoint({50, 50});
    runTurns(1);
    EXPECT_TRUE(testkit::near(probe(0), bg));
    EXPECT_TRUE(testkit::near(probe(30), bg));
    // The 2-point border.
    EXPECT_TRUE(testkit::near(pixelAt({200.5, 150}), testkit::white));
    // The loupe ends at y = 200, so 198.5 falls within the border, which covers 198 to 200.
    EXPECT_TRUE(testkit::near(pixelAt({250, 198.5}), testkit::white));
    // The rounded corner lets the shadow, not the window, show.
    EXPECT_FALSE(testkit::near(pixelAt({200.5, 100.5}), bg, 40));
    // With a radius of 8 this point is about 10.6 from the centre of the corner's circle, so it
    // lies outside the rounding. The wide tolerance makes the check stricter, as the colour must
    // differ clearly.
    EXPECT_FALSE(testkit::near(pixelAt({200.5, 100.5}), testkit::white, 40));
}

TEST_F(LoupeTest, BothInnerViewsFollowAResizeAtTheNextLayout) {
    EXPECT_EQ(loupe->contentView().frame(), (gfx::Rect{0, 0, 100, 100}));
    EXPECT_EQ(loupe->shadowView().frame(), (gfx::Rect{0, 0, 100, 100}));
    EXPECT_EQ(loupe->contentView().layer()->borderWidth(), 2);
    EXPECT_EQ(loupe->contentView().layer()->cornerRadius(), 8);
    EXPECT_TRUE(loupe->contentView().clipsToBounds());
    EXPECT_EQ(loupe->shadowView().layer()->shadowRadius(), 4);
    EXPECT_EQ(loupe->shadowView().layer()->shadowOpacity(), 1);
    loupe->setFrame({10, 10, 140, 120});
    runTurns(1);
    // The inner frames are in the loupe's own coordinates, so they keep the origin (0, 0) although
    // the loupe moved to (10, 10).
    EXPECT_EQ(loupe->contentView().frame(), (gfx::Rect{0, 0, 140, 120}));
    EXPECT_EQ(loupe->shadowView().frame(), (gfx::Rect{0, 0, 140, 120}));
}

class ReferenceLinesTest : public ::testing::Test {
protected:
    ReferenceLinesTest() {
        // The recorder has to be shared before the first update for its taps to be counted.
        media::Haptics::setShared(haptics);
        lines = ui::make<ReferenceLineView>(gfx::Rect{0, 0, 400, 600});
        // No window lays this view out, so it is done by hand.
        lines->layoutIfNeeded();
    }
    ~ReferenceLinesTest() override { media::Haptics::setShared(nullptr); }

    std::optional<double> update(double angle) { return lines->updateAngle(angle, {200, 300}, {200, 100}); }

    static std::vector<std::pair<gfx::Point, gfx::Point>> segments(const gfx::Path& path) {
        std::vector<std::pair<gfx::Point, gfx::Point>> result;
        const auto& elements = path.elements();
        // Elements are read in pairs, a start and an end. Testing i + 1 against the size, not i
        // against size - 1, keeps an empty path from wrapping round to a huge count.
        for (size_t i = 0; i + 1 < elements.size(); i += 2)
            result.emplace_back(elements[i].points[0], elements[i + 1].points[0]);
        return result;
    }

    std::shared_ptr<media::RecordingHaptics> haptics = std::make_shared<media::RecordingHaptics>();
    std::shared_ptr<ReferenceLineView> lines;
};

TEST_F(ReferenceLinesTest, SnapsOnlyFromARightAngleUpToThreeDegreesAwayFromZero) {
    constexpr double pi = std::numbers::pi;
    // Three degrees are 0.05236, so 0.052 past a right angle snaps and 0.053 does not. The window
    // opens on one side only: 1.60 is 0.029 past π / 2 and snaps, 1.55 is 0.021 short of it and
    // does not. Around 0 both signs lead away, so both snap.
    const struct {
        double angle;
        std::optional<double> snapped;
    } cases[] = {
        {0.02, 0.0},
        {-0.02, 0.0},
        {1.60, pi / 2},
        {1.55, std::nullopt},
        {-1.60, -pi / 2},
        {pi, pi},
        {3.13, std::nullopt},
        {-pi, -pi},
        {pi / 2 + 0.052, pi / 2},
        {pi / 2 + 0.053, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Clearing re-arms the tap, so each case counts as a new entry; without it a snap right
        // after another would stay silent.
        lines->clearLines();
        haptics->clear();
        const auto got = update(c.angle);
        ASSERT_EQ(got.has_value(), c.snapped.has_value());
        if (got) {
            // So tight a tolerance asks for the right angle itself, not for the angle passed in.
            EXPECT_NEAR(*got, *c.snapped, 1e-12);
        }
        EXPECT_EQ(lines->showLine(), got.has_value());
        EXPECT_EQ(lines->angleLineLayer().path().isEmpty(), !got);
        EXPECT_EQ(lines->referenceLineLayer().path().isEmpty(), !got);
        EXPECT_EQ(haptics->soundCount(), got ? 1 : 0);
        for (const auto& call : haptics->calls())
            EXPECT_EQ(call.soundID, 1519);
        EXPECT_EQ(lines->centerPoint(), (gfx::Point{200, 300}));
    }
}

TEST_F(ReferenceLinesTest, TapsOncePerEntryIntoTheWindow) {
    EXPECT_TRUE(update(0.01));
    EXPECT_TRUE(update(0.03));
    EXPECT_EQ(haptics->soundCount(), 1);
    // 0.2 lies past the window, which removes the lines and re-arms the tap for the next entry.
    EXPECT_FALSE(update(0.2));
    EXPECT_TRUE(lines->angleLineLayer().path().isEmpty());
    EXPECT_TRUE(update(0.02));
    EXPECT_EQ(haptics->soundCount(), 2);
    // The end of the gesture re-arms it too.
    lines->clearLines();
    EXPECT_TRUE(lines->shouldPlay());
    EXPECT_FALSE(lines->showLine());
    EXPECT_TRUE(lines->referenceLineLayer().path().isEmpty());
    EXPECT_TRUE(update(0.02));
    EXPECT_EQ(haptics->soundCount(), 3);
}

TEST_F(ReferenceLinesTest, TheCrossAndTheTicksSitWhereTheyShould) {
    // The third inset is the bottom one: it lifts the lower tick to end at 600 - 90 = 510 and
    // leaves the other three at the view's edges.
    lines->setPadding({0, 0, 90, 0});
    // 0.01 snaps to 0, so the cross stands exactly upright and its points are whole numbers.
    ASSERT_TRUE(update(0.01));
    using Segment = std::pair<gfx::Point, gfx::Point>;
    // Half length 0.3 × min(200, 100) = 30.
    EXPECT_EQ(segments(lines->angleLineLayer().path()),
              (std::vector<Segment>{{{200, 270}, {200, 330}}, {{170, 300}, {230, 300}}}));
    EXPECT_EQ(segments(lines->referenceLineLayer().path()), (std::vector<Segment>{{{0, 300}, {30, 300}},
                                                                                  {{370, 300}, {400, 300}},
                                                                                  {{200, 0}, {200, 30}},
                                                                                  {{200, 480}, {200, 510}}}));
    EXPECT_EQ(lines->angleLineLayer().lineDashPattern(), (std::vector<double>{4, 4}));
    EXPECT_EQ(lines->referenceLineLayer().lineWidth(), 2);
    EXPECT_EQ(lines->referenceLineLayer().frame(), lines->bounds());
}

} // namespace
} // namespace cutout
