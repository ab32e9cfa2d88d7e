// The cutout screen: opening from a model, the undo history it drives, the canvas layout per tool, and
// what it draws.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutMenuView.h>
#include <cutout/EraserMenuView.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MagicMenuView.h>
#include <cutout/ReferenceLineView.h>
#include <cutout/SmoothMenu.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/testing/Contrast.h>

#include <core/FileManager.h>

#include <gfx/FreedMemory.h>

#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <cmath>
#include <fstream>

namespace cutout {
namespace {

using namespace cutout::screentest;
using Type = CutoutMenuType;
namespace colors = foundation::ColorUtilities;

// Shared by the tests in this file, so whatever one of them leaves on disk is there for the next.
// A test that spoils the folder has to tidy up after itself.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Resolves a colour to its components in the light style, so that two colours can be compared by
// value however each was made.
gfx::Color::Components light(const gfx::Color& color) {
    return color.components(gfx::UserInterfaceStyle::Light);
}

using CutoutScreenOpenTest = CutoutScreenTest;

TEST_F(CutoutScreenOpenTest, OpensFullScreenInItsOwnNavigationWithTheEraserChosen) {
    // The bitmap's longer side is 512 and the other is rounded down: 3000 by 1000 gives 512 * 1000
    // / 3000 = 170.67, hence 170. The history opens with one step for the fully opaque mask, and a
    // model that brings its own mask adds a second.
    const struct {
        gfx::Size photo;
        bool withMask;
        int width, height;
        std::size_t steps;
    } cases[] = {
        {{1000, 2000}, false, 256, 512, 1},
        {{3000, 1000}, false, 512, 170, 1},
        {{1000, 2000}, true, 256, 512, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.photo.width) + " mask " + std::to_string(c.withMask));
        CutoutStyleModel made = model(c.photo);
        std::shared_ptr<gfx::Image> mask;
        if (c.withMask) {
            // Keeps the left half, for example columns 0 to 127 of 256, so the bitmap cannot be
            // mistaken for the opaque default.
            mask = columnsMask(c.width, c.height, 0, c.width / 2);
            made.maskImage = mask;
        }
        auto opened = open(made);

        auto* navigation =
            dynamic_cast<foundation::BaseNavigationController*>(opened->navigationController());
        // Null here means the screen has no navigation wrapper of the expected class. The test
        // stops before the pointer is used.
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(presenter->presentedViewController(), navigation);
        EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        // The screen is the sole entry in the stack, so the wrapper was made for it and is not one
        // it was pushed onto.
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        EXPECT_EQ(navigation->viewControllers().front(), opened);
        EXPECT_EQ(opened->view()->window(), &window());

        // A screen without a photo has no eraser bitmap, so this is settled before the lines below
        // read from it.
        ASSERT_NE(opened->canvas().eraserUtil(), nullptr);
        EXPECT_EQ(opened->canvas().eraserUtil()->pixelsWide(), c.width);
        EXPECT_EQ(opened->canvas().eraserUtil()->pixelsHigh(), c.height);
        EXPECT_EQ(opened->canvas().eraserModel().eraserSize, (gfx::Size{double(c.width), double(c.height)}));

        EXPECT_EQ(opened->views().mainMenuView().selectType(), Type::eraser);
        EXPECT_FALSE(opened->views().eraserMenuView().isHidden());
        EXPECT_TRUE(opened->views().magicMenu().isHidden());
        EXPECT_FALSE(opened->views().touchIndicatorView().isHidden());
        EXPECT_FALSE(opened->views().touchOffsetIndicatorView().isHidden());
        EXPECT_EQ(defaults->boolForKey(CutoutController::kHasShowPreciseAIMessage), true);
        // The list is fetched once and searched twice, because a second call would no longer
        // return the same events. Searching leaves room for other events sent on opening.
        const auto sent = events();
        EXPECT_NE(
            std::find(sent.begin(), sent.end(), std::pair<std::string, std::string>{"CutClick", "Eraser"}),
            sent.end());
        EXPECT_NE(std::find(sent.begin(), sent.end(),
                            std::pair<std::string, std::string>{"CreatePV", "CutoutPage"}),
                  sent.end());

        EXPECT_EQ(opened->canvas().history().stepUtil().count(), c.steps);
        const std::vector<std::uint8_t> bitmap = alphaOf(opened->canvas().eraserUtil()->bitmapData());
        if (mask) {
            EXPECT_EQ(bitmap, alphaOf(*mask));
            // Compares pointers: the mask view shows the very image the model brought, not a copy.
            EXPECT_EQ(opened->views().maskView().image(), mask);
        } else {
            // Without a mask everything is kept, so each pixel has alpha 255, and the mask view
            // has to show the same.
            EXPECT_EQ(bitmap, std::vector<std::uint8_t>(bitmap.size(), 255));
            EXPECT_EQ(alphaOf(*opened->views().maskView().image()), bitmap);
        }
        // The local reference goes before the close, so that this round's screen does not live on
        // into the next one.
        opened.reset();
        close();
        foundation::CreatePV::resetPageViews();
    }
}

TEST_F(CutoutScreenOpenTest, ASecondModelEmptiesTheStepFolderAndRestartsTheHistory) {
    auto opened = open(model({400, 300}));
    // The masks keep 100, 101 and 102 columns, so the three steps differ. With the opening step
    // that makes four files.
    for (int i = 0; i < 3; ++i)
        opened->canvas().saveStep(columnsMask(512, 384, 0, 100 + i));
    // Step files are written in the background. Counting them before the pending writes reach zero
    // could miss some.
    ASSERT_TRUE(runUntil([&] { return opened->canvas().history().pendingWrites() == 0; }));
    EXPECT_EQ(stepFiles().size(), 4u);

    CutoutStyleModel second = model({400, 300});
    second.maskImage = columnsMask(512, 384, 0, 10);
    opened->setData(second);
    // The history has restarted as soon as setData returns, with the opaque step and the model's
    // mask. The files on disk catch up later, hence the wait that follows.
    EXPECT_EQ(opened->canvas().history().stepUtil().count(), 2u);
    ASSERT_TRUE(runUntil([&] { return opened->canvas().history().pendingWrites() == 0; }));
    // Two files rather than six: the four from the first model were removed, not added to.
    EXPECT_EQ(stepFiles().size(), 2u);
    // The labels count the steps that can still be taken each way. One lies behind the current
    // step, and a count of zero shows as empty text, not as "0".
    EXPECT_EQ(opened->views().undoLabel().text(), "1");
    EXPECT_EQ(opened->views().redoLabel().text(), "");
}

TEST_F(CutoutScreenOpenTest, WithoutAStepFolderTheHistoryStaysInMemory) {
    // A file where the folder belongs: neither the folder nor a step file can be made.
    const auto cutoutFolder = core::FileManager::documentsDirectory() / "Cutout";
    // Earlier tests share this home and may have left a real folder here, which would keep the
    // file from being created.
    std::filesystem::remove_all(cutoutFolder);
    std::filesystem::create_directories(cutoutFolder.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the screen opens and looks for its folder.
    std::ofstream(cutoutFolder) << "not a folder";

    auto opened = open(model({400, 300}));
    const auto stroke = columnsMask(512, 384, 0, 200);
    opened->canvas().saveStep(stroke);
    // Writes that fail must still be counted off, or this wait would run out.
    ASSERT_TRUE(runUntil([&] { return opened->canvas().history().pendingWrites() == 0; }));
    EXPECT_FALSE(std::filesystem::is_directory(StepHistory::stepFolder()));

    opened->undoAction();
    // The step can be brought back although no file could be written: undo restores the opaque
    // opening mask, and redo returns the stroke.
    EXPECT_EQ(alphaOf(opened->canvas().eraserUtil()->bitmapData()),
              std::vector<std::uint8_t>(512 * 384, 255));
    opened->redoAction();
    EXPECT_EQ(alphaOf(opened->canvas().eraserUtil()->bitmapData()), alphaOf(*stroke));
    // Clears the way for later tests in this process, which need a folder under this name.
    std::filesystem::remove(cutoutFolder);
}

TEST_F(CutoutScreenOpenTest, AModelWithoutAPhotoOpensWithoutABitmapAndNothingBreaks) {
    CutoutStyleModel empty(nullptr);
    empty.isNeedAi = false;
    auto opened = open(empty);
    EXPECT_EQ(opened->canvas().eraserUtil(), nullptr);
    // With no photo there is no opening mask, so the history stays empty and undo and redo have
    // nothing to move to.
    EXPECT_EQ(opened->canvas().history().stepUtil().count(), 0u);
    opened->undoAction();
    opened->redoAction();
    opened->saveAction();
    // No result is expected, so there is no condition to wait for. A few turns give an unwanted
    // delivery time to arrive.
    runTurns(3);
    EXPECT_TRUE(results.empty());
    // A save that goes ahead sets this flag at once. Finding it unset shows that the save ended
    // before it began any work.
    EXPECT_FALSE(opened->isRefreshData());
}

TEST_F(CutoutScreenOpenTest, UndoAndRedoMoveThroughTheStepsAndShowThem) {
    auto opened = open(model({400, 300}));
    // Entry 0 is the opaque mask the screen opened with, so an index in this list is also the
    // step's place in the history.
    std::vector<std::shared_ptr<gfx::Image>> steps{opened->canvas().initMaskImage()};
    for (int i = 1; i < 5; ++i) {
        // The kept width shrinks by 100 columns a step: 412, 312, 212, 112. Each step can then be
        // told from the others by its pixels.
        steps.push_back(columnsMask(512, 384, 0, 512 - 100 * i));
        opened->canvas().saveStep(steps.back());
    }
    auto& undo = opened->views().undoButton();
    auto& redo = opened->views().redoButton();
    // The newest of the five steps is current, so there is something to undo and nothing to redo.
    // An arrow that can be used has the stronger text colour, the other the weaker one.
    EXPECT_EQ(light(undo.imageView()->tintColor()), light(colors::text1()));
    EXPECT_EQ(light(redo.imageView()->tintColor()), light(colors::text2()));

    tap(undo);
    tap(undo);
    EXPECT_EQ(light(undo.imageView()->tintColor()), light(colors::text1()));
    EXPECT_EQ(light(redo.imageView()->tintColor()), light(colors::text1()));
    // Two taps lead from step 4 to step 2, which leaves two steps on either side.
    EXPECT_EQ(opened->views().undoLabel().text(), "2");
    EXPECT_EQ(opened->views().redoLabel().text(), "2");
    const auto third = alphaOf(*steps[2]);
    // Undo has to update two places, the bitmap the eraser works on and the image the mask view
    // shows. Checking one would not reveal that the other was left behind.
    EXPECT_EQ(alphaOf(opened->canvas().eraserUtil()->bitmapData()), third);
    ASSERT_TRUE(opened->views().maskView().image());
    EXPECT_EQ(alphaOf(*opened->views().maskView().image()), third);

    // Back to the first step: undo greys out, and a tap on it changes nothing.
    tap(undo);
    tap(undo);
    EXPECT_EQ(light(undo.imageView()->tintColor()), light(colors::text2()));
    EXPECT_EQ(opened->views().undoLabel().text(), "");
    EXPECT_EQ(opened->views().redoLabel().text(), "4");
    // A tap at the first step must not move the position below zero. The redo count stays at 4 and
    // the opening mask stays in place.
    tap(undo);
    EXPECT_EQ(opened->views().redoLabel().text(), "4");
    EXPECT_EQ(alphaOf(opened->canvas().eraserUtil()->bitmapData()), alphaOf(*steps[0]));
}

// ---- Layout ----------------------------------------------------------------------------------------

using CutoutScreenLayoutTest = CutoutScreenTest;

TEST_F(CutoutScreenLayoutTest, TheCanvasFitsThePhotoAboveTheBrushMenu) {
    const double scale = foundation::screenScale();
    // The expected frames are worked out for three pixels to the point, so another scale ends the
    // test here instead of failing on the numbers.
    ASSERT_EQ(scale, 3);
    // The photo is fitted into 375 by 600, then centred in a height shortened by 90 for the menu.
    // 300 by 200 scales by 1.25 to 375 by 250, at y = (600 - 90 - 250) / 2 = 130. 500 by 1000
    // scales by 0.6 to 300 by 600, at y = (510 - 600) / 2 = -45. Its x of 37.5 is 112.5 pixels,
    // rounded down to 112, or 37.33 points.
    const struct {
        gfx::Size photo;
        gfx::Rect panel;
    } cases[] = {
        {{300, 200}, {0, 130, 375, 250}},
        {{500, 1000}, {std::floor(37.5 * 3) / 3, -45, 300, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.width);
        auto opened = open(model(c.photo));
        // A frame set by hand frees the expected numbers from the window's own layout.
        // layoutCanvas then has to be called for the new size to take effect.
        opened->views().bitmapView().setFrame({0, 0, 375, 600});
        opened->layoutCanvas();
        const gfx::Rect panel = opened->views().panelView().frame();
        EXPECT_NEAR(panel.minX(), c.panel.minX(), 1e-9);
        EXPECT_NEAR(panel.minY(), c.panel.minY(), 1e-9);
        EXPECT_NEAR(panel.size.width, c.panel.size.width, 1e-9);
        EXPECT_NEAR(panel.size.height, c.panel.size.height, 1e-9);
        // Device-pixel aligned.
        EXPECT_NEAR(panel.minX() * scale, std::round(panel.minX() * scale), 1e-9);
        // The guide lines span the whole work area, while the image, mask and content views take
        // the size of the fitted photo.
        EXPECT_EQ(opened->views().referenceLineView().frame(), opened->views().bitmapView().frame());
        // Starts at zero because the frames below are relative to the panel, not to the work area.
        const gfx::Rect canvas{0, 0, c.panel.size.width, c.panel.size.height};
        EXPECT_EQ(opened->views().imageView().frame(), canvas);
        EXPECT_EQ(opened->views().maskView().layer()->frame(), canvas);
        // The bounds are compared and not the frame, because the 0.9 scale on the next line
        // shrinks the frame: 375 points would read as 337.5.
        EXPECT_EQ(opened->views().contentView().bounds(), canvas);
        EXPECT_EQ(opened->views().contentView().transform(), gfx::AffineTransform::scale(0.9, 0.9));
        opened.reset();
        close();
    }
}

TEST_F(CutoutScreenLayoutTest, EachToolShowsItsMenuUploadPlaceAndBackdrop) {
    auto opened = open(model({400, 300}));
    // The top edge of the upload button when no menu is open. With a menu it sits 90 points
    // higher.
    const double low = foundation::screenHeight() - 50 - foundation::safeAreaBottom() - 64 - 16 - 31;
    // Eraser and repair share one menu and differ in the backdrop photo, which repair alone shows.
    // A null menu stands for a tool that has none.
    const struct {
        Type tool;
        ui::View* menu;
        bool bgShown;
    } cases[] = {
        {Type::eraser, &opened->views().eraserMenuView(), false},
        {Type::repair, &opened->views().eraserMenuView(), true},
        {Type::magic, &opened->views().magicMenu(), false},
        {Type::auto_, &opened->views().autoMenu(), false},
        {Type::smooth, &opened->views().smoothMenu(), false},
        {Type::lasso, nullptr, false},
        {Type::precise, nullptr, false},
        {Type::ai, nullptr, false},
    };
    ui::View* menus[] = {&opened->views().eraserMenuView(), &opened->views().magicMenu(),
                         &opened->views().autoMenu(), &opened->views().smoothMenu()};
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.tool));
        choose(c.tool);
        // A single comparison covers both kinds of tool. For one without a menu c.menu is null,
        // which differs from each entry, so all four have to be hidden.
        for (ui::View* menu : menus)
            EXPECT_EQ(menu->isHidden(), menu != c.menu);
        EXPECT_EQ(opened->views().uploadButton().frame().minY(), c.menu ? low - 90 : low);
        EXPECT_EQ(opened->views().bgView().isHidden(), !c.bgShown);
        // The guide lines leave free the same 90 points by which the upload button moves up.
        EXPECT_EQ(opened->views().referenceLineView().padding().bottom, c.menu ? 90 : 0);
        EXPECT_EQ(opened->views().helpButton().isHidden(), c.tool == Type::precise || c.tool == Type::ai);
    }
    // The shape tool leaves the backdrop photo and the menus as they were.
    choose(Type::repair);
    // Repair is chosen first because it shows both the backdrop photo and a menu. If the shape
    // tool hid either of them, the checks below would notice.
    choose(Type::shape);
    EXPECT_FALSE(opened->views().bgView().isHidden());
    EXPECT_FALSE(opened->views().eraserMenuView().isHidden());
}

// ---- Drawing ---------------------------------------------------------------------------------------

using CutoutScreenDrawingTest = CutoutScreenTest;

TEST_F(CutoutScreenDrawingTest, ThePhotoShowsWhereTheMaskIsOpaqueAndTheCheckerboardElsewhere) {
    // Green photo; the mask keeps its left half.
    CutoutStyleModel made(photo({400, 400}, gfx::Color::rgb(0, 1, 0), gfx::Color::rgb(0, 1, 0)));
    made.isNeedAi = false;
    // A square photo gets a 512 by 512 mask. Keeping columns 0 to 255 puts the edge at the middle
    // of the canvas.
    made.maskImage = columnsMask(512, 512, 0, 256);
    auto opened = open(made);
    // The canvas is converted out of its scaled parent, so that the sampling points match
    // positions in the snapshot.
    const gfx::Rect canvas =
        opened->views().imageView().convert(opened->views().imageView().bounds(), nullptr);
    const auto shot = snapshot();
    const double y = canvas.midY();
    // Samples lie 10 points inside the edge and at 40 percent of the width, clear of the blended
    // pixels along the borders and the middle.
    for (double x : {canvas.minX() + 10, canvas.minX() + canvas.size.width * 0.4})
        EXPECT_TRUE(pixelNear(*shot, x, y, testkit::green)) << x;
    // The light backdrop is white and light grey squares: never green.
    for (double x : {canvas.maxX() - 10, canvas.minX() + canvas.size.width * 0.6, canvas.maxX() - 40}) {
        // Which square lies under a sampling point depends on the layout, so either of the two
        // colours is accepted.
        const testkit::Pixel pixel = pixelAt(*shot, x, y);
        EXPECT_TRUE(testkit::near(pixel, testkit::white) || testkit::near(pixel, {0xE3, 0xE3, 0xE3, 255}))
            << x << " " << pixel;
    }
    // The same mask, now cleared on the left: the checkerboard shows there too.
    opened->canvas().saveStep(columnsMask(512, 512, 512, 512));
    opened->undoAction();
    opened->redoAction();
    const auto cleared = snapshot();
    EXPECT_FALSE(testkit::near(pixelAt(*cleared, canvas.minX() + 10, y), testkit::green));
}

// The backdrop switch is a swatch of the backdrop it stands for, floating over the backdrop: in either
// style and on either backdrop the swatch stands out from what is behind it, and its squares from the
// swatch's own fill.
TEST_F(CutoutScreenDrawingTest, TheBackdropSwitchStandsOutOnEitherBackdropInBothStyles) {
    for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        // Set before the screen opens, so the first round sees the backdrop the screen picks for
        // that style by itself.
        window().setSystemUserInterfaceStyle(style);
        auto opened = open(model({400, 300}));
        auto& button = opened->views().bgButton();
        // The second round continues on the same screen after one tap, so each style is seen with
        // both backdrops.
        for (bool switched : {false, true}) {
            SCOPED_TRACE(std::string(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light") +
                         (switched ? ", switched" : ""));
            if (switched) {
                tap(button);
                settle();
            }
            // Selected stands for the dark backdrop. Light starts unselected and dark selected,
            // and one tap turns either around.
            ASSERT_EQ(button.isSelected(), (style == gfx::UserInterfaceStyle::Dark) != switched);
            auto& swatch = *button.imageView();
            const gfx::Rect area = swatch.convert(swatch.bounds(), &window());
            // An overlap with the photo would mean measuring contrast against the photo's colours,
            // so the position is settled first.
            ASSERT_FALSE(area.intersects(
                opened->views().imageView().convert(opened->views().imageView().bounds(), &window())))
                << "the switch lies over the backdrop, not the photo";
            const auto ink = foundation::testing::inkOf(host(), swatch);
            // Guards the contrast check below: a swatch of a few stray pixels must not pass for a
            // visible one.
            EXPECT_GE(ink.pixels, 60);
            EXPECT_GE(ink.strokeContrast, 3.0) << "against the backdrop";
            // Inside the swatch's rim: its fill and its squares.
            EXPECT_GE(foundation::testing::spreadContrast(*snapshot(), area.insetBy(5, 5)), 3.0)
                << "squares against the swatch's fill";
        }
        close();
    }
}

TEST_F(CutoutScreenDrawingTest, AStyleChangeRepaintsTheBackdropUnlessTheUserChoseOne) {
    auto opened = open(model({400, 300}));
    auto& gradient = opened->views().bgLayer();
    EXPECT_EQ(light(gradient.colors().front()), light(gfx::Color::rgb(1, 0.95, 0.98)));
    EXPECT_EQ(opened->views().containerView().backgroundColor()->patternImage(),
              ui::ImageAssets::named("bg_alpha_white"));
    EXPECT_FALSE(opened->views().bgButton().isSelected());
    EXPECT_EQ(opened->views().uploadButton().image(ui::ControlState::Normal),
              ui::ImageAssets::named("cutout_upload_dark"));

    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    // The new style reaches the screen's views while the run loop turns, so the colours are read
    // after two turns.
    runTurns(2);
    // Still resolved in the light style although the window is now dark. Reading dark grey shows
    // that the gradient was given fixed new colours, not colours that adapt by themselves.
    EXPECT_EQ(light(gradient.colors().front()), light(gfx::Color::grey(0.07)));
    EXPECT_EQ(light(gradient.colors().back()), light(gfx::Color::grey(0.07)));
    EXPECT_EQ(opened->views().containerView().backgroundColor()->patternImage(),
              ui::ImageAssets::named("bg_alpha_black"));
    EXPECT_TRUE(opened->views().bgButton().isSelected());
    EXPECT_EQ(opened->views().uploadButton().image(ui::ControlState::Normal),
              ui::ImageAssets::named("cutout_upload"));

    // Going back shows that the repaint works in both directions and is not a single switch to
    // dark.
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(2);
    EXPECT_EQ(light(gradient.colors().back()), light(gfx::Color::grey(0.98)));
    EXPECT_EQ(opened->views().containerView().backgroundColor()->patternImage(),
              ui::ImageAssets::named("bg_alpha_white"));
    EXPECT_FALSE(opened->views().bgButton().isSelected());
}

// A closed screen lets go of its photo, and what it freed goes back to the system once it is gone.
TEST_F(CutoutScreenOpenTest, AClosedScreenReleasesItsPhotoAndTheMemoryItFreed) {
    std::weak_ptr<gfx::Image> photo;
    std::weak_ptr<CutoutController> closed;
    {
        // The model holds the photo as well, so it lives in a block of its own and is moved into
        // open(). The returned pointer is dropped there too, which leaves the fixture as the
        // test's one holder of the screen.
        CutoutStyleModel made = model({1600, 1200});
        photo = made.originalImage;
        open(std::move(made));
    }
    // Shows that the screen is alive with its view loaded. Without this, the expired checks below
    // would also pass for a screen that was never opened.
    ASSERT_TRUE(screen && screen->isViewLoaded());
    closed = screen;
    // Read after opening and before closing, so memory given back earlier does not count.
    const auto releases = gfx::FreedMemory::releases();
    close();
    EXPECT_TRUE(closed.expired()) << "the closed screen is still held";
    EXPECT_TRUE(photo.expired()) << "the closed screen's photo is still held";
    // The release may come some time after the close, so it is waited for, unlike the two checks
    // above.
    EXPECT_TRUE(runUntil([&] { return gfx::FreedMemory::releases() > releases; }));
}

} // namespace
} // namespace cutout
