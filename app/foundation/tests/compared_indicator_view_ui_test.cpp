/*
 * Drives the draggable before-and-after split of ComparedIndicatorView with simulated touches. The
 * fixture stacks the indicator over a plain view that counts touches, and a recording delegate
 * collects the progress values the indicator reports. Together they show where the split moves,
 * what is announced, and which touches fall through to the view below.
 */
#include <foundation/ComparedIndicatorView.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gtest/gtest.h>

#include <vector>

namespace foundation {
namespace {

// The comparison picture beneath the indicator: counts the touches that reach it.
class Beneath : public ui::View {
public:
    using ui::View::View;
    int touches{0};
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++touches; }
};

class Screen : public ComparedIndicatorDelegate {
public:
    void splitMoved(double progress) override { moves.push_back(progress); }
    std::vector<double> moves;
};

// A 300 × 158 indicator over a view of the same size, at the top left of the screen.
class ComparedIndicatorViewTest : public testkit::ScreenTest {
protected:
    ComparedIndicatorViewTest() : ScreenTest({390, 300}, 1.0) {
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 300});
        beneath = ui::make<Beneath>(gfx::Rect{0, 0, 300, 158});
        // Added before the indicator so that it lies underneath: it receives a touch only where
        // the indicator declines it.
        root->addSubview(beneath);
        indicator = ui::make<ComparedIndicatorView>(gfx::Rect{0, 0, 300, 158});
        indicator->delegate = screen;
        root->addSubview(indicator);
        window().setRootView(root);
        runTurns(1);
    }

    std::shared_ptr<Beneath> beneath;
    std::shared_ptr<ComparedIndicatorView> indicator;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(ComparedIndicatorViewTest, TheSplitStartsInTheMiddleWithItsPartsAroundIt) {
    EXPECT_EQ(indicator->progress(), 0.5);
    // All parts are placed from the split at 0.5 × 300 = 150. The line is 2 wide and starts at
    // 149, the handle is 42 wide and starts at 129, and the captions keep 16 points away, ending
    // at 134 and starting at 166.
    EXPECT_EQ(indicator->lineImageView()->frame(), (gfx::Rect{149, 0, 2, 158}));
    EXPECT_EQ(indicator->button()->frame(), (gfx::Rect{129, 115, 42, 30}));
    auto before = indicator->beforeLabel()->frame();
    EXPECT_DOUBLE_EQ(before.origin.x + before.size.width, 134);
    EXPECT_EQ(before.origin.y, 16);
    EXPECT_EQ(before.size.height, 26);
    EXPECT_EQ(indicator->afterLabel()->frame().origin.x, 166);
    EXPECT_GT(indicator->afterLabel()->frame().size.width, 26) << "a caption with text is wider";
}

TEST_F(ComparedIndicatorViewTest, ADragThatStartsOnACaptionMovesTheSplit) {
    auto after = indicator->afterLabel()->frame();
    gfx::Point start{after.origin.x + 4, after.origin.y + 13};
    drag(start, {240, start.y});
    // The split goes to the finger's own position, 240 / 300 = 0.8. Moving it by the distance
    // dragged, from 170 to 240, would give only about 0.73.
    EXPECT_NEAR(indicator->progress(), 0.8, 0.01);
    ASSERT_FALSE(screen->moves.empty());
    EXPECT_EQ(screen->moves.back(), indicator->progress());
    EXPECT_NEAR(indicator->lineImageView()->frame().origin.x, 239, 3);
    EXPECT_EQ(beneath->touches, 0);
}

TEST_F(ComparedIndicatorViewTest, OnlyTheHandleBandAndTheCaptionsTakeTouches) {
    struct Case {
        gfx::Point point;
        bool reachesBeneath;
    };
    // The band is as wide as the handle, from 129 to 171, and runs the full height. The caption
    // points at 110 and 172 lie outside it, so it is the captions themselves that take those
    // touches.
    const Case cases[] = {
        {{40, 80}, true},   // left of the band
        {{260, 80}, true},  // right of the band
        {{150, 60}, false}, // in the band, above the handle
        {{150, 5}, false},  // in the band, at the top
        {{110, 29}, false}, // on the "before" caption
        {{172, 29}, false}, // on the "after" caption
        {{129, 80}, true},  // on the band's left edge: not strictly inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        // The counter is never reset, so each case looks at the difference its own tap makes.
        int touches = beneath->touches;
        tap(c.point);
        EXPECT_EQ(beneath->touches - touches, c.reachesBeneath ? 1 : 0);
    }
}

TEST_F(ComparedIndicatorViewTest, DraggingPastTheRightEdgeGoesBeyondOne) {
    // The window is 390 wide, so the finger can leave the 300-wide indicator. Progress is not
    // clamped: 360 / 300 = 1.2, and delegates must cope with values above 1.
    drag({150, 130}, {360, 130});
    EXPECT_GT(indicator->progress(), 1.0);
    EXPECT_NEAR(indicator->progress(), 1.2, 0.01);
    ASSERT_FALSE(screen->moves.empty());
    EXPECT_GT(screen->moves.back(), 1.0);
    EXPECT_GT(indicator->lineImageView()->frame().origin.x, 300) << "the line leaves the view";
}

TEST_F(ComparedIndicatorViewTest, AnEmptyCaptionIsTwentySixPointsWide) {
    indicator->beforeLabel()->setText("");
    indicator->setNeedsLayout();
    // Forces the layout at once, since no turn is run before the frame is read. The right edge
    // stays at 134, so the narrower caption starts at 108.
    indicator->layoutIfNeeded();
    EXPECT_EQ(indicator->beforeLabel()->frame(), (gfx::Rect{150 - 16 - 26, 16, 26, 26}));
}

} // namespace
} // namespace foundation
