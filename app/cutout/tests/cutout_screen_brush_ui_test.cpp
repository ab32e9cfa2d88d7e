// The cutout screen's brush settings in the user defaults and the two touch cursors.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MagicMenuView.h>

#include <foundation/BaseButton.h>
#include <foundation/EditSlider.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>

namespace cutout {
namespace {

using namespace cutout::screentest;
using Type = CutoutMenuType;

// Constructed during static initialisation, before any test or fixture runs, and kept until the
// program ends, so every test in the file runs with it in place.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using CutoutBrushTest = CutoutScreenTest;

// Moves a menu slider as a finger would: the value, then the slider's value-changed report.
void slide(foundation::EditSlider& slider, float value) {
    slider.setValue(value);
    // The tests read the brush settings straight after this call, with no turn of the run loop
    // between, so the handlers must do their work within it.
    slider.sendActions(ui::ControlEvent::ValueChanged);
}

TEST_F(CutoutBrushTest, AFreshStoreGivesTheRegisteredSettings) {
    auto opened = open(model({400, 300}));
    EXPECT_EQ(opened->brushSettings().strokeSize(), 25);
    EXPECT_EQ(opened->brushSettings().degreeSize(), 1);
    EXPECT_EQ(opened->brushSettings().offsetSize(), 25);
    // The screen's own 50 is replaced by the registered 40.
    EXPECT_EQ(opened->brushSettings().magicSize(), 40);
    EXPECT_EQ(opened->brushSettings().autoThreshold(), 25);
    EXPECT_EQ(opened->brushSettings().autoSize(), 50);
    // The sliders must open on the same values as the settings. On the auto menu the slider named
    // for size carries the threshold, 25, and not the auto size of 50.
    EXPECT_EQ(opened->views().magicMenu().offsetSliderView().value(), 25);
    EXPECT_EQ(opened->views().magicMenu().sizeSliderView().value(), 40);
    EXPECT_EQ(opened->views().autoMenu().sizeSliderView().value(), 25);
    EXPECT_EQ(opened->views().autoMenu().sizeSliderView().minimumValue(), 10);
    EXPECT_EQ(opened->views().autoMenu().sizeSliderView().maximumValue(), 50);
    // Registered values are fallbacks, never written.
    defaults->synchronize();
    // Reads the file through a second store that has no registered values, so a key found here
    // would have to have been written. Synchronizing first makes sure that a pending write would
    // be in the file.
    core::UserDefaults reread(folder / "defaults.json");
    EXPECT_FALSE(reread.object(CutoutController::strokeKey));
    EXPECT_FALSE(reread.object(CutoutController::magicKey));
}

TEST_F(CutoutBrushTest, ATouchPutsTheDotUnderTheFingerAndTheBrushTwiceTheOffsetAbove) {
    // Stored before the screen opens, because it takes its settings from the defaults at that
    // point. The values differ from the registered 25, so a fallback cannot pass for them.
    defaults->setInteger(CutoutController::strokeKey, 30);
    defaults->setInteger(CutoutController::offsetKey, 20);
    auto opened = open(model({400, 300}));
    ASSERT_EQ(opened->views().mainMenuView().selectType(), Type::eraser);
    // A touch at (100, 300) of the bitmap view.
    tap(opened->views().bitmapView().convert(gfx::Point{100, 300}, nullptr));
    auto& dot = opened->views().touchIndicatorView();
    auto& brush = opened->views().touchOffsetIndicatorView();
    EXPECT_EQ(dot.center(), (gfx::Point{100, 300}));
    // Twice the offset of 20 is 40, so the brush sits at 300 - 40 = 260, clear of the finger that
    // would cover it. Its diameter is the stroke size, 30, and a corner radius of half that makes
    // it a circle.
    EXPECT_EQ(brush.center(), (gfx::Point{100, 260}));
    EXPECT_EQ(brush.bounds().size, (gfx::Size{30, 30}));
    EXPECT_EQ(brush.layer()->cornerRadius(), 15);

    // Softness changes leave the cursor's size.
    opened->views().eraserMenuView().updateSize(false, 1);
    slide(opened->views().eraserMenuView().sizeSliderView(), 40);
    EXPECT_EQ(opened->brushSettings().degreeSize(), 40);
    EXPECT_EQ(opened->brushSettings().strokeSize(), 30);
    EXPECT_EQ(brush.bounds().size, (gfx::Size{30, 30}));
    EXPECT_EQ(defaults->integerForKey(CutoutController::degreeKey), 40);
    // Size changes resize it around its centre and are stored.
    opened->views().eraserMenuView().updateSize(true, 30);
    slide(opened->views().eraserMenuView().sizeSliderView(), 44);
    EXPECT_EQ(brush.bounds().size, (gfx::Size{44, 44}));
    // The centre has to hold while the bounds grow, or the cursor would drift away from the place
    // where the brush acts.
    EXPECT_EQ(brush.center(), (gfx::Point{100, 260}));
    EXPECT_EQ(defaults->integerForKey(CutoutController::strokeKey), 44);
}

TEST_F(CutoutBrushTest, ToolsWithoutABrushHideTheCursorsAtTheStartingPoint) {
    auto opened = open(model({400, 300}));
    // Moves the cursors off their starting point, so that finding them there later proves a reset.
    tap(opened->views().bitmapView().convert(gfx::Point{100, 300}, nullptr));
    const gfx::Size size = opened->views().bitmapView().bounds().size;
    // Two thirds across and a third of the way down the bitmap view's height less 90 points. It is
    // worked out from the view's size, which depends on the layout.
    const gfx::Point start{2 * size.width / 3, (size.height - 90) / 3};

    choose(Type::lasso);
    EXPECT_TRUE(opened->views().touchIndicatorView().isHidden());
    EXPECT_TRUE(opened->views().touchOffsetIndicatorView().isHidden());
    EXPECT_EQ(opened->views().touchIndicatorView().center(), start);

    choose(Type::eraser);
    EXPECT_FALSE(opened->views().touchIndicatorView().isHidden());
    EXPECT_FALSE(opened->views().touchOffsetIndicatorView().isHidden());
    EXPECT_EQ(opened->views().touchIndicatorView().center(), start);
    // The registered offset of 25 doubles to 50 points above the dot.
    EXPECT_EQ(opened->views().touchOffsetIndicatorView().center(), (gfx::Point{start.x, start.y - 50}));

    // The tools' cursor looks: magic a dot in a ring at its own size, auto a 50-point ring.
    choose(Type::magic);
    EXPECT_EQ(opened->views().touchOffsetIndicatorView().bounds().size, (gfx::Size{40, 40}));
    // The view keeps the magic size of 40 while the layer inside it is the 8-point dot; for auto
    // the layer fills the whole 50-point view instead.
    EXPECT_EQ(opened->views().touchOffsetIndicatorLayer().bounds().size, (gfx::Size{8, 8}));
    choose(Type::auto_);
    EXPECT_EQ(opened->views().touchOffsetIndicatorView().bounds().size, (gfx::Size{50, 50}));
    EXPECT_EQ(opened->views().touchOffsetIndicatorLayer().frame(), (gfx::Rect{0, 0, 50, 50}));
}

TEST_F(CutoutBrushTest, OffsetsAreKeptPerToolAcrossLaunchesButTheThresholdIsNot) {
    auto opened = open(model({400, 300}));
    choose(Type::magic);
    // Zero is a valid offset and must be stored as such, not taken for a missing value that falls
    // back to 25.
    slide(opened->views().magicMenu().offsetSliderView(), 0);
    EXPECT_EQ(opened->brushSettings().offsetSize(), 0);
    choose(Type::auto_);
    slide(opened->views().autoMenu().sizeSliderView(), 44);
    EXPECT_EQ(opened->brushSettings().autoThreshold(), 44);
    close();

    // Loads the defaults again after the screen has closed, as a new launch would, so what is read
    // next has to come from the file.
    reopenDefaults();
    auto reopened = open(model({400, 300}));
    EXPECT_EQ(reopened->brushSettings().autoThreshold(), 25);
    // Still 25, because the screen opens on the eraser and the zero belongs to the magic tool. It
    // appears only once magic is chosen.
    EXPECT_EQ(reopened->brushSettings().offsetSize(), 25);
    choose(Type::magic);
    EXPECT_EQ(reopened->brushSettings().offsetSize(), 0);
    // The magic tool acts right under the finger.
    tap(reopened->views().bitmapView().convert(gfx::Point{120, 200}, nullptr));
    // Twice an offset of zero is zero, so the brush centre falls on the touch itself.
    EXPECT_EQ(reopened->views().touchOffsetIndicatorView().center(), (gfx::Point{120, 200}));
    choose(Type::eraser);
    // Going back to the eraser must restore its own offset, so the magic tool's zero has not
    // leaked into it.
    EXPECT_EQ(reopened->brushSettings().offsetSize(), 25);
}

} // namespace
} // namespace cutout
