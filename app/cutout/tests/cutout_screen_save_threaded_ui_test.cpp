// Saving (rendered on the screen's own queue, handed back on the main queue) and discarding the cutout
// screen.
#include "support/CutoutScreenFixture.h"

#include <testkit/Gate.h>

#include <help/CutoutDoneLoadingView.h>

#include <core/UUID.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Control.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/LanguageUtil.h>

#include <algorithm>
#include <atomic>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands the result over through GLib's futex-based
// locks, which ThreadSanitizer does not see; the first text layout of the screen's menus would report
// that hand-over. The save under test never lays out text.
extern "C" const char* __tsan_default_suppressions() {
    // The adjacent literals join into one string, and the newline ending each is what separates
    // one pattern from the next. Dropping one would merge two patterns into a single one that
    // matches neither library.
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace cutout {
namespace {

using namespace cutout::screentest;

// Globals in one file are built in order, so this folder exists before the tests below are even
// registered, and all the tests in this file share it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using CutoutSaveTest = CutoutScreenTest;

// Looks through the direct subviews of the screen's view and no deeper. A loading view nested
// inside another view would be reported as absent.
bool hasLoadingView(CutoutController& screen) {
    const auto& children = screen.view()->subviews();
    return std::any_of(children.begin(), children.end(), [](const auto& child) {
        return dynamic_cast<help::CutoutDoneLoadingView*>(child.get()) != nullptr;
    });
}

// Both images go through one pixel format first, so a difference in storage alone does not count.
// Width and height are compared before the bytes because a 2 by 8 and a 4 by 4 image hold the same
// number of bytes.
bool samePixels(const gfx::Image& a, const gfx::Image& b) {
    auto left = a.converted(gfx::Image::Format::BGRA8Premultiplied);
    auto right = b.converted(gfx::Image::Format::BGRA8Premultiplied);
    return left->pixelWidth() == right->pixelWidth() && left->pixelHeight() == right->pixelHeight() &&
           std::ranges::equal(left->pixels(), right->pixels());
}

TEST_F(CutoutSaveTest, AnUntouchedMaskHandsBackTheWholePhotoAndAnOpaqueMask) {
    CutoutStyleModel made = model({1000, 2000});
    made.id = "photo-id";
    made.isTemplate = true;
    made.isSample = true;
    made.shape = CutoutShapeStyleModel{"star", gfx::AffineTransform::identity(), nullptr, nullptr};
    // Taken before the save, to show afterwards that the mask came back under a new ID.
    const std::string oldMaskID = made.maskID;
    auto opened = open(made);

    tap(opened->views().saveButton());
    // The flag and the loading view are checked before anything waits for the result, so the save
    // has to put both in place while it handles the tap.
    EXPECT_TRUE(opened->isRefreshData());
    EXPECT_TRUE(hasLoadingView(*opened));
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    // The wait above ends at the first result. Two more turns give a second delivery the chance to
    // show up, which is what makes the count of one meaningful.
    runTurns(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(doneOnMainThread);
    EXPECT_FALSE(hasLoadingView(*opened));

    const CutoutStyleModel& result = results.front();
    ASSERT_TRUE(result.saveImage && result.maskImage);
    // With the mask opaque everywhere, the cut-out equals the photo byte for byte. It is neither
    // trimmed nor reduced to the size of the mask.
    EXPECT_TRUE(samePixels(*result.saveImage, *made.originalImage));
    // The mask's longer side is 512 pixels and the other follows the photo's proportions: 512 *
    // 1000 / 2000 = 256.
    EXPECT_EQ(result.maskImage->pixelWidth(), 256);
    EXPECT_EQ(result.maskImage->pixelHeight(), 512);
    const auto maskAlpha = alphaOf(*result.maskImage);
    EXPECT_TRUE(std::ranges::all_of(maskAlpha, [](std::uint8_t a) { return a == 255; }));
    EXPECT_NE(result.maskID, oldMaskID);
    // A UUID written out has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(result.maskID.size(), 36u);
    // The model went in with the shape "star". Saving the eraser's mask drops it, while the id and
    // the template and sample flags carry over.
    EXPECT_FALSE(result.shape);
    EXPECT_EQ(result.id, "photo-id");
    EXPECT_TRUE(result.isTemplate);
    EXPECT_FALSE(result.isNeedAi);
    EXPECT_TRUE(result.isSample);
    EXPECT_EQ(result.originalImage, made.originalImage);
    // The screen writes the new mask ID into its own model too, so the two agree after the save.
    EXPECT_EQ(opened->data()->maskID, result.maskID);

    // The screen no longer follows its model.
    const auto steps = opened->canvas().history().stepUtil().count();
    // Before a save, a second model replaces the photo and restarts the history. Here the 300 by
    // 300 model must change neither.
    opened->setData(model({300, 300}));
    EXPECT_EQ(opened->originalImage(), made.originalImage);
    EXPECT_EQ(opened->canvas().history().stepUtil().count(), steps);
}

TEST_F(CutoutSaveTest, AClearedMaskHandsBackTheMaskedPhotoUncropped) {
    auto opened = open(model({400, 300}));
    // The last two arguments are the first kept column and the one after the last, so 0 to 0 keeps
    // nothing. The size fits a 400 by 300 photo: 512 wide and 512 * 300 / 400 = 384 high.
    opened->canvas().eraserUtil()->reset(columnsMask(512, 384, 0, 0).get());
    opened->saveAction();
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    const auto& saved = *results.front().saveImage;
    // An empty mask leaves no kept area to trim to, so the result stays as large as the photo and
    // is transparent throughout.
    EXPECT_EQ(saved.pixelWidth(), results.front().originalImage->pixelWidth());
    EXPECT_EQ(saved.pixelHeight(), results.front().originalImage->pixelHeight());
    EXPECT_TRUE(std::ranges::all_of(alphaOf(saved), [](std::uint8_t a) { return a == 0; }));
}

TEST_F(CutoutSaveTest, APartlyKeptMaskIsTrimmedToTheKeptPixels) {
    // The left half of the photo kept: the cut-out is that half.
    auto opened = open(model({400, 300}));
    // Columns 0 to 255 of 512 are kept, exactly half the width over the full height.
    opened->canvas().eraserUtil()->reset(columnsMask(512, 384, 0, 256).get());
    opened->saveAction();
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    const auto& result = results.front();
    // The trim is worked out in mask pixels but applied to the photo: half the mask's columns give
    // half the photo's width, and the height is untouched.
    EXPECT_EQ(result.saveImage->pixelWidth(), result.originalImage->pixelWidth() / 2);
    EXPECT_EQ(result.saveImage->pixelHeight(), result.originalImage->pixelHeight());
    // Size alone would not show which half was kept. The red near the top left corner does.
    EXPECT_TRUE(pixelNear(*result.saveImage, 5, 5, testkit::red));
}

TEST_F(CutoutSaveTest, AScreenClosedWhileSavingReceivesNothing) {
    auto opened = open(model({400, 300}));
    // Watches the screen without keeping it alive, so that its end can be observed below.
    std::weak_ptr<CutoutController> weak = opened;
    // The queue is held by value because it is still needed after the screen that supplied it has
    // gone.
    const core::DispatchQueue queue = opened->doneQueue();
    // Hold the save queue so that the close surely comes first.
    testkit::Gate gate;
    // The block sits on the queue until the gate opens, so the render that saveAction queues
    // behind it cannot start. It refers to the local gate, which therefore has to outlive it.
    queue.async([&gate] { gate.wait(); });
    opened->saveAction();
    std::atomic<bool> rendered{false};
    // Queued behind the save's render, so once this flag is set the render has had its turn.
    queue.async([&rendered] { rendered = true; });
    // This reference and the fixture's both have to go before the screen can be destroyed.
    opened.reset();
    close();
    // Checked while the queue is still held: the pending save must not keep the closed screen
    // alive.
    EXPECT_TRUE(weak.expired());
    gate.open();
    ASSERT_TRUE(runUntil([&] { return rendered.load(); }));
    // The hop to the main queue was queued before the marker ran.
    runTurns(3);
    EXPECT_TRUE(results.empty());
}

// ---- Discard --------------------------------------------------------------------------------------

using CutoutDiscardTest = CutoutScreenTest;

// Gives null both when nothing is presented and when something other than an alert is, so a null
// result means no sheet either way.
ui::AlertController* sheetOver(ui::ViewController& controller) {
    return dynamic_cast<ui::AlertController*>(controller.presentedViewController());
}

TEST_F(CutoutDiscardTest, TheBackButtonAsksAndDiscardClosesTheWrapperWithoutHandingBack) {
    auto opened = open(model({400, 300}));
    auto* navigation = opened->navigationController();
    // Each call hands over the events recorded since the one before. Dropping those sent while
    // opening lets the later checks compare whole lists.
    events();
    tap(opened->views().backButton());
    settle();
    // The sheet is looked for over the navigation wrapper, not over the cutout screen itself.
    auto* sheet = sheetOver(*navigation);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), foundation::LanguageUtil::stringWithKey("discard_title"));
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[0]->title(), foundation::LanguageUtil::stringWithKey("cancel"));
    EXPECT_EQ(sheet->actions()[0]->style(), ui::AlertAction::Style::Cancel);
    EXPECT_EQ(sheet->actions()[1]->title(), foundation::LanguageUtil::stringWithKey("text_discard"));
    EXPECT_EQ(sheet->actions()[1]->style(), ui::AlertAction::Style::Destructive);

    // Cancel keeps the screen.
    tap(*sheet->controlFor(*sheet->actions()[0]));
    settle();
    EXPECT_EQ(sheetOver(*navigation), nullptr);
    // Cancelling removes the sheet alone: the wrapper stays presented and no event is sent.
    EXPECT_EQ(presenter->presentedViewController(), navigation);
    EXPECT_TRUE(events().empty());

    tap(opened->views().backButton());
    settle();
    // The first sheet has been dismissed, so the pointer is fetched again rather than reused.
    sheet = sheetOver(*navigation);
    ASSERT_NE(sheet, nullptr);
    tap(*sheet->controlFor(*sheet->actions()[1]));
    settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    // An exact comparison: cancelling earlier added nothing, and discarding sends this one event.
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"CutClick", "Discard"}}));
    EXPECT_TRUE(results.empty());
}

// Covers the other way out. Inside a stack that has a screen beneath it, discarding pops the
// cutout screen and leaves the wrapper presented.
TEST_F(CutoutDiscardTest, APushedScreenIsPopped) {
    auto root = ui::make<foundation::BaseController>();
    auto navigation = ui::make<foundation::BaseNavigationController>(root);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presenter->present(navigation, false);
    settle();
    // This test does not go through open(), so it fills the fixture's screen member itself and
    // sets the model and the done handle before the push.
    screen = ui::make<CutoutController>(*defaults);
    CutoutStyleModel made = model({400, 300});
    screen->setData(made);
    screen->setDoneHandle(
        [this](CutoutController&, const CutoutStyleModel& result) { results.push_back(result); });
    navigation->pushViewController(screen, false);
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // Called directly, so no sheet comes up to be answered first.
    screen->discard();
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->viewControllers().front(), root);
    EXPECT_EQ(presenter->presentedViewController(), navigation.get());
    EXPECT_TRUE(results.empty());
}

} // namespace
} // namespace cutout
