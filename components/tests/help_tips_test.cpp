/*
 * Drives the help tips on a headless 375 by 667 screen and checks arrow and label placement,
 * highlight copies, fading, dismissal and the rendered picture. The fixture provides a root
 * controller, helpers to add targets and show tips, and a record of the finished callback. Touches
 * come from host.tap() and time passes only through host.advance(), so a test can look at the
 * state between a touch and the end of its fade.
 */
#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <components/HelpTipsViewController.h>

#include <host/HeadlessHost.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <unistd.h>

using testkit::near;
using testkit::Pixel;
using testkit::pixelAt;

namespace {

constexpr double screenW = 375;
const std::string shortTitle = "Tap here to pick a photo";
// Long enough to wrap, so its fitted width leaves no room beside an arrow in the middle of the
// screen.
const std::string longTitle =
    "Drag the slider to make the brush larger or smaller, then paint over the parts "
    "you want to keep in the picture";

class HelpTipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = ui::make<ui::ViewController>();
        host.window().setRootViewController(root);
        // Lets the root controller settle in the window before a test adds targets to its view.
        host.runTurns();
        root->view()->setBackgroundColor(gfx::Color::white());
    }

    std::shared_ptr<ui::View> addTarget(const gfx::Rect& frame) {
        auto target = ui::make<ui::View>(frame);
        root->view()->addSubview(target);
        return target;
    }

    // Returns once the pending turns have run but without advancing the clock, so the first tip is
    // laid out while its fade-in may still be under way. The callback counts its calls, which lets
    // tests tell one dismissal from several.
    std::shared_ptr<HelpTipsViewController> show(std::vector<HelpTipsItem> items) {
        auto controller = HelpTipsViewController::show(std::move(items), *root, [this](bool finished) {
            ++finishedCalls;
            lastFinished = finished;
        });
        host.runTurns();
        return controller;
    }

    host::HeadlessHost host{{screenW, 667}, 2};
    std::shared_ptr<ui::ViewController> root;
    int finishedCalls{0};
    bool lastFinished{false};
};

// Overload for plain numbers beside testkit::near, which the tests use on pixels.
bool near(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

} // namespace

// Each row: where the arrow lands (target origin + offset) and the label origin the placement rules give
// for the fitted label width L and height H.
TEST_F(HelpTipsTest, PlacesTheLabelPerLocationNearTheScreenEdges) {
    using L = HelpTipsLocation;
    struct Case {
        const char* name;
        gfx::Point arrowOrigin;
        L location;
        const std::string* title;
        // Gets the arrow's real frame and the fitted label size, so the expected origins don't
        // depend on font metrics.
        std::function<gfx::Point(const gfx::Rect& a, double l, double h)> labelOrigin;
        bool rotated;
        bool mirrored;
    };
    const Case cases[] = {
        {"topLeft near the right edge",
         {340, 200},
         L::topLeft,
         &shortTitle,
         [](const gfx::Rect& a, double l, double) {
             // The arrow starts at 340, so text wider than 15 can't start there; its right edge
             // stops at 375 - 20 = 355 instead.
             return gfx::Point{screenW - l - 20, a.maxY() + 8};
         },
         false,
         true},
        {"topLeft with room",
         {30, 200},
         L::topLeft,
         &shortTitle,
         [](const gfx::Rect& a, double, double) {
             return gfx::Point{a.minX(), a.maxY() + 8};
         },
         false,
         true},
        {"topRight with room on the left",
         {300, 200},
         L::topRight,
         &shortTitle,
         [](const gfx::Rect& a, double l, double h) {
             // Beside the arrow, with the label's bottom level with the arrow's.
             return gfx::Point{a.minX() - l - 8, a.maxY() - h};
         },
         true,
         false},
        {"topRight near the left edge",
         {10, 200},
         L::topRight,
         &shortTitle,
         [](const gfx::Rect& a, double, double) {
             // The arrow spans 10 to 65, which leaves no room on its left, so the text goes below
             // it at the margin.
             return gfx::Point{20, a.maxY() + 8};
         },
         true,
         false},
        {"bottomLeft with room on the right",
         {30, 300},
         L::bottomLeft,
         &shortTitle,
         [](const gfx::Rect& a, double, double) {
             // The arrow ends at 85, so the text starts at 93, level with the arrow's top.
             return gfx::Point{a.maxX() + 8, a.minY()};
         },
         false,
         false},
        {"bottomLeft near the right edge",
         {300, 300},
         L::bottomLeft,
         &shortTitle,
         [](const gfx::Rect& a, double l, double h) {
             // The arrow ends at 355 and the label is at most 335 wide, so right-aligning never
             // takes it past the margin of 20.
             return gfx::Point{a.maxX() - l, a.minY() - h - 8};
         },
         false,
         false},
        {"bottomLeft with a wide label",
         {200, 300},
         L::bottomLeft,
         &longTitle,
         [](const gfx::Rect& a, double, double h) {
             // The arrow ends at 255, so text wider than 235 would cross the left margin if
             // right-aligned, and x is held at 20.
             return gfx::Point{20, a.minY() - h - 8};
         },
         false,
         false},
        {"bottomRight with room on the left",
         {300, 300},
         L::bottomRight,
         &shortTitle,
         [](const gfx::Rect& a, double l, double) {
             return gfx::Point{a.minX() - l - 8, a.minY()};
         },
         false,
         true},
        {"bottomRight near the left edge",
         {10, 300},
         L::bottomRight,
         &shortTitle,
         [](const gfx::Rect& a, double, double h) {
             // Same lack of room as for topRight, but a bottom location puts the text above the
             // arrow.
             return gfx::Point{20, a.minY() - h - 8};
         },
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Subtracts the item's offset of {5, 7}, so that adding it again lands the arrow on the
        // wanted origin: {340, 200} gives a target at {335, 193}.
        auto target = addTarget({c.arrowOrigin.x - 5, c.arrowOrigin.y - 7, 30, 30});
        HelpTipsItem item({5, 7}, c.location, target, *c.title, std::nullopt);
        auto tips = show({item});
        const auto& arrow = tips->arrowImageView();
        const auto& label = tips->tipLabel();

        const gfx::Rect a = arrow->frame();
        EXPECT_TRUE(near(a.minX(), c.arrowOrigin.x) && near(a.minY(), c.arrowOrigin.y));
        EXPECT_TRUE(near(a.width(), 55) && near(a.height(), 46));
        const double l = label->frame().width();
        const double h = label->frame().height();
        EXPECT_GT(h, 0);
        // The label may use the screen less a margin of 20 on each side, 335 in all.
        EXPECT_LE(l, screenW - 40);
        const gfx::Point want = c.labelOrigin(a, l, h);
        EXPECT_NEAR(label->frame().minX(), want.x, 1e-6);
        EXPECT_NEAR(label->frame().minY(), want.y, 1e-6);
        EXPECT_GE(label->frame().minX(), 20);
        EXPECT_LE(label->frame().maxX(), screenW - 20 + 1e-6);
        EXPECT_EQ(label->text(), *c.title);

        const auto& t = arrow->transform();
        EXPECT_EQ(!t.isIdentity(), c.rotated);
        if (c.rotated) {
            // A half turn has cos 180° = -1 as its first matrix entry.
            EXPECT_NEAR(t.a, -1, 1e-9);
        }
        ASSERT_TRUE(arrow->image());
        EXPECT_EQ(arrow->image()->orientation() == gfx::Image::Orientation::UpMirrored, c.mirrored);

        // Each case shows a single tip, so one tap dismisses it. The fade has to finish and the
        // target has to go before the next case, or the overlays would pile up.
        host.tap({5, 5});
        host.advance(0.2);
        target->removeFromSuperview();
    }
    EXPECT_EQ(finishedCalls, int(std::size(cases)));
}

TEST_F(HelpTipsTest, UnresolvedLocationPlacesTheArrowAndLeavesTheLabel) {
    auto first = addTarget({30, 100, 40, 40});
    auto second = addTarget({200, 400, 40, 40});
    // The first offset resolves to topLeft and places the label; the second has a zero x and a
    // negative y, so it stays automatic.
    auto tips = show({HelpTipsItem({0, 0}, HelpTipsLocation::automatic, first, shortTitle, std::nullopt),
                      HelpTipsItem({0, -5}, HelpTipsLocation::automatic, second, "Second", std::nullopt)});
    // A copy, since the label's own frame changes with the next tip.
    const gfx::Rect labelBefore = tips->tipLabel()->frame();
    host.tap({5, 5});
    EXPECT_EQ(tips->showIndex(), 2u);
    // Target origin {200, 400} plus offset {0, -5}.
    EXPECT_EQ(tips->arrowImageView()->frame().origin, (gfx::Point{200, 395}));
    EXPECT_EQ(tips->tipLabel()->text(), "Second");
    // The label keeps its place (its size follows the new text about the same centre).
    EXPECT_EQ(tips->tipLabel()->center(), labelBefore.center());
}

TEST_F(HelpTipsTest, TargetOutsideAnyHierarchyOnlyChangesTheArrowImage) {
    auto detached = ui::make<ui::View>(gfx::Rect{10, 10, 40, 40});
    auto tips = show({HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, detached, shortTitle, std::nullopt)});
    // The tip counts as shown although nothing was placed, so the next tap would move on.
    EXPECT_EQ(tips->showIndex(), 1u);
    EXPECT_TRUE(tips->arrowImageView()->image());
    EXPECT_EQ(tips->arrowImageView()->frame(), gfx::Rect{});
    EXPECT_EQ(tips->tipLabel()->text(), "");
    EXPECT_EQ(finishedCalls, 0);
}

TEST_F(HelpTipsTest, HighlightCopiesLastUntilTheNextTip) {
    auto target = addTarget({30, 100, 40, 40});
    auto container = addTarget({100, 200, 200, 100});
    // Nested in the container, so its copy must appear at {100, 200} + {10, 20} = {110, 220} in
    // the overlay.
    auto lifted = ui::make<ui::View>(gfx::Rect{10, 20, 50, 30});
    lifted->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
    container->addSubview(lifted);
    // Has no superview, so its copy is still made but gets an empty frame.
    auto loose = ui::make<ui::View>(gfx::Rect{5, 5, 10, 10});

    auto tips = show({HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, target, "One",
                                   std::vector<std::shared_ptr<ui::View>>{lifted, loose}),
                      HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, target, "Two", std::nullopt)});
    const auto& overlay = tips->view();
    ASSERT_EQ(tips->highlightViews().size(), 2u);
    const auto& copy = tips->highlightViews()[0];
    EXPECT_EQ(copy->superview(), overlay.get());
    EXPECT_EQ(copy->frame(), (gfx::Rect{110, 220, 50, 30}));
    auto* image = dynamic_cast<ui::ImageView*>(copy.get());
    ASSERT_TRUE(image && image->image());
    // The middle of the 50 by 30 copy, which shows that the picture carries the source's red.
    EXPECT_TRUE(near(pixelAt(*image->image(), 25, 15), {255, 0, 0, 255}));
    EXPECT_EQ(tips->highlightViews()[1]->frame(), gfx::Rect{});

    host.tap({5, 5});
    EXPECT_EQ(tips->tipLabel()->text(), "Two");
    // The copies stay in the list; what ends with the tip is their place on the overlay.
    ASSERT_EQ(tips->highlightViews().size(), 2u);
    for (const auto& view : tips->highlightViews())
        EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(HelpTipsTest, FadesInThenOutAfterTheLastTipAndCallsFinishedOnce) {
    auto target = addTarget({30, 100, 40, 40});
    auto tips = show({HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, target, "One", std::nullopt),
                      HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, target, "Two", std::nullopt)});
    std::weak_ptr<HelpTipsViewController> weak = tips;
    // Holding the overlay lets the test read its alpha and superview after the controller is gone.
    const auto overlay = tips->view();
    EXPECT_EQ(overlay->superview(), root->view().get());
    EXPECT_EQ(overlay->frame(), root->view()->bounds());
    EXPECT_EQ(tips->parent(), root.get());
    host.advance(0.2);
    EXPECT_DOUBLE_EQ(overlay->alpha(), 1);
    EXPECT_EQ(overlay->backgroundColor(), gfx::Color::black().withAlphaComponent(0.7));
    // From here on the parent's child list is what keeps the controller alive, so the weak pointer
    // can prove that dismissal releases it.
    tips.reset();

    // The first tap moves to the second tip, the next one starts the dismissal.
    host.tap({300, 600});
    EXPECT_EQ(finishedCalls, 0);
    host.tap({300, 600});
    // The alpha reads 0 as soon as the animation starts; the callback and the removal wait for its
    // end.
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0);
    EXPECT_EQ(finishedCalls, 0);
    host.advance(0.2);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_TRUE(lastFinished);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(weak.expired());
    // With the overlay gone, further taps must not reach the callback again.
    host.tap({300, 600});
    host.advance(0.2);
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(HelpTipsTest, EmptyListDismissesAtOnce) {
    // Without items the dismissal starts while the view is still loading, yet it ends like any
    // other: callback once, view and controller detached.
    auto tips = show({});
    host.advance(0.2);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(tips->view()->superview(), nullptr);
    EXPECT_EQ(tips->parent(), nullptr);
}

TEST_F(HelpTipsTest, FirstTipIsLaidOutOnTheScreenBeforeTheOverlayTakesTheRootBounds) {
    // A narrow screen part: the first tip still sees the whole screen's width.
    auto part = ui::make<ui::ViewController>();
    root->addChild(part);
    part->view()->setFrame({0, 0, 200, 400});
    root->view()->addSubview(part->view());
    part->didMove(root.get());
    host.runTurns();
    auto target = ui::make<ui::View>(gfx::Rect{150, 100, 20, 20});
    part->view()->addSubview(target);

    // Calls the controller directly, because the fixture's helper would use the full-size root
    // instead of the narrow part.
    auto tips = HelpTipsViewController::show(
        {HelpTipsItem({0, 0}, HelpTipsLocation::topLeft, target, shortTitle, std::nullopt)}, *part, {});
    const double l = tips->tipLabel()->frame().width();
    ASSERT_GT(l, 55);
    // Below 375 - 20 - 150 = 205 the label fits at the arrow's x of 150. Laid out in the part's
    // width of 200 it would have moved to 180 - l, under 125, so an x of 150 proves the screen
    // width was used.
    ASSERT_LT(l, screenW - 20 - 150);
    EXPECT_DOUBLE_EQ(tips->tipLabel()->frame().minX(), 150);
    EXPECT_EQ(tips->view()->frame(), (gfx::Rect{0, 0, 200, 400}));
}

TEST_F(HelpTipsTest, SnapshotShowsDimmingArrowAndText) {
    auto target = addTarget({40, 120, 80, 40});
    // Blue keeps red and green low, so the target can't be counted among the bright pixels below.
    target->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    // Both offsets are positive, so this becomes topLeft with the arrow at {70, 165}, just below
    // the target, and the text under it.
    auto tips = show({HelpTipsItem({30, 45}, HelpTipsLocation::automatic, target, shortTitle, std::nullopt)});
    host.advance(0.2);

    const testkit::TemporaryFolder folder;
    const auto file = folder / "help-tips.png";
    ASSERT_TRUE(host.snapshot(file));
    auto png = gfx::ImageDecoder::decodeFile(file);
    ASSERT_TRUE(png);
    // Gives the picture the host's scale of 2, so the positions below are in points while the
    // width is 750 pixels.
    auto shot = png->withScale(2, gfx::Image::Orientation::Up);
    ASSERT_EQ(shot->pixelWidth(), int(screenW * 2));

    // White under black at 0.7: a grey of 0.3.
    const Pixel dim{77, 77, 77, 255};
    // 0.3 * 255 = 76.5, which rounds to the 77 in each channel.
    EXPECT_TRUE(near(pixelAt(*shot, 2, 2), dim));
    EXPECT_TRUE(near(pixelAt(*shot, screenW - 2, 660), dim));

    // Bright strokes inside the arrow's frame and the text's frame, none in an empty patch of dimming.
    auto brightPixels = [&](const gfx::Rect& r) {
        int count = 0;
        // Steps of half a point visit each pixel once at scale 2.
        for (double y = r.minY(); y < r.maxY(); y += 0.5)
            for (double x = r.minX(); x < r.maxX(); x += 0.5) {
                Pixel p = pixelAt(*shot, x, y);
                // The limit of 180 lies far above the dimmed 77 but leaves room for the softened
                // edges of white strokes.
                if (p.r > 180 && p.g > 180 && p.b > 180)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(brightPixels(tips->arrowImageView()->frame()), 40);
    EXPECT_GT(brightPixels(tips->tipLabel()->frame()), 40);
    // Shows that the counts above come from the arrow and the text and not from the dimming
    // itself.
    EXPECT_EQ(brightPixels({200, 500, 100, 100}), 0);
}
