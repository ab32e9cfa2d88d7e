/*
 * Takes the save page from its load through the save's outcome to its preview, and checks what is
 * on screen along the way. A test either calls makePage, show and waitForSave one by one, which
 * leaves the spinner observable in between, or lets start take it to the outcome in one step.
 * Conditions that make a save fail, such as a file in the library's place or a refusing
 * authorizer, have to be set before the page exists. Animations and timeouts are driven by advance
 * and runTurns, so a test can look just before and just after a limit.
 */
#include "support/SavePageFixture.h"

#include <photos/PngTipsView.h>
#include <photos/SaveResultImageScaleView.h>

#include <help/CircleLoadingView.h>

#include <foundation/LanguageUtil.h>

#include <ui/Application.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/ScrollView.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <testkit/Pixels.h>

#include <filesystem>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands the result over through GLib's futex-based
// locks, which ThreadSanitizer does not see; the page's first text layout would report that hand-over.
// The threads under test here are the photo library's, which never lay out text.
extern "C" const char* __tsan_default_suppressions() {
    // The adjacent literals join into one string, and the newline at the end of each keeps the
    // rules apart.
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace photos::testing {
namespace {

// The folder is relative to the working directory of the test run. Creating it again when it
// already exists is not an error, so any test may call this first.
std::filesystem::path snapshotFile(std::string_view name) {
    std::filesystem::path folder = "snapshots";
    std::filesystem::create_directories(folder);
    return folder / (std::string(name) + ".png");
}

::testing::AssertionResult rectNear(const gfx::Rect& got, const gfx::Rect& want, double tolerance = 0.5) {
    // Position and size are compared one by one, so each may be off by up to the tolerance; the
    // half-point default absorbs layout rounding. A failure prints both rectangles.
    if (std::abs(got.x() - want.x()) <= tolerance && std::abs(got.y() - want.y()) <= tolerance &&
        std::abs(got.width() - want.width()) <= tolerance &&
        std::abs(got.height() - want.height()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x() << ", " << got.y() << ", " << got.width()
                                         << ", " << got.height() << "), want (" << want.x() << ", "
                                         << want.y() << ", " << want.width() << ", " << want.height() << ")";
}

TEST_F(SavePageTest, ASuccessfulSaveShowsThePictureThePreviewButtonAndFilesIt) {
    makePage(solidImage(400, 300, 30, 140, 220), foundation::OperationEntry::create);
    show();
    // The spinner turns from the page's load until the save reports.
    EXPECT_FALSE(page->loadingView()->isHidden());
    EXPECT_TRUE(page->previewButton->isHidden());
    waitForSave();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(page->loadingView()->isHidden());
    EXPECT_FALSE(page->previewButton->isHidden());
    EXPECT_EQ(albumFiles(), 1u);
    // An opaque picture gets no PNG tip.
    EXPECT_EQ(page->tips(), nullptr);

    // The shot reads real pixels, so whatever is still animating has to come to rest first.
    settle();
    ASSERT_TRUE(snapshot(snapshotFile("save_page")));
    auto shot = snapshot();
    // The card is converted out of its own view's coordinates because the points derived from it
    // index into the whole shot.
    const gfx::Rect card = page->imageContainerView->convert(page->imageContainerView->bounds(), nullptr);
    // The picture fills the card's width (aspect fit of 4:3) around the card's centre.
    EXPECT_TRUE(pixelNear(*shot, card.midX(), card.midY(), {30, 140, 220, 255}, 10));
    // Four points inside the left edge: a picture fitted too narrow would still pass at the centre
    // but not here.
    EXPECT_TRUE(pixelNear(*shot, card.x() + 4, card.midY(), {30, 140, 220, 255}, 10));
    // The preview button's dark disc sits over the picture's lower right.
    const gfx::Rect button = page->previewButton->convert(page->previewButton->bounds(), nullptr);
    // The picture's blue is 220, so a blue below 200 at this spot means that something darker was
    // drawn over it.
    const auto disc = testkit::pixelAt(*shot, button.x() + 4, button.midY());
    EXPECT_LT(int(disc.b), 200) << "the preview button is not drawn";
    EXPECT_EQ(page->titleLabel->text(), foundation::LanguageUtil::stringWithKey("saved"));
}

TEST_F(SavePageTest, AFailedSaveStopsTheSpinnerShowsTheAlertAndNoPreview) {
    // A plain file where the library's folder belongs makes the save fail. It must be there before
    // the page starts saving.
    ASSERT_TRUE(core::FileManager::writeAtomically(folder / "library", "a file in the library's place"));
    // The picture is translucent on purpose: an opaque one gets no tip even when saved, and the
    // check for a missing tip below would prove nothing.
    makePage(translucentImage(40, 40), foundation::OperationEntry::create);
    show();
    EXPECT_FALSE(page->loadingView()->isHidden());
    waitForSave();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), foundation::LanguageUtil::stringWithKey("save_image_failed_hint_new"));
    EXPECT_TRUE(page->loadingView()->isHidden());
    EXPECT_TRUE(page->previewButton->isHidden());
    // The tip claims a saved PNG: not after a failure.
    EXPECT_EQ(page->tips(), nullptr);
    ASSERT_TRUE(choose(foundation::LanguageUtil::stringWithKey("ok")));
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(SavePageTest, RefusedAccessStopsTheSpinnerAndOffersTheSettings) {
    // The answer is prepared before start, since the page asks for access on its way to saving.
    authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    authorizer->setAnswer(media::PhotoAuthorizationStatus::Denied);
    std::vector<std::string> opened;
    // The handler stands in for the settings program and keeps the address it was given. It refers
    // to the local vector, so it must not stay registered after this test.
    ui::Application::shared().setSchemeHandler("app-settings", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    start(opaqueImage(), foundation::OperationEntry::create);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), foundation::LanguageUtil::stringWithKey("request_storage_rationale"));
    ASSERT_NE(alert()->preferredAction(), nullptr);
    EXPECT_EQ(alert()->preferredAction()->title(), foundation::LanguageUtil::stringWithKey("ok"));
    EXPECT_TRUE(page->loadingView()->isHidden());
    ASSERT_TRUE(choose(foundation::LanguageUtil::stringWithKey("ok")));
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    // rfind with position 0 can match at the very start alone, which makes this a prefix test.
    EXPECT_EQ(opened.front().rfind("app-settings:", 0), 0u);
    ui::Application::shared().setSchemeHandler("app-settings", {});
    EXPECT_EQ(albumFiles(), 0u);
}

TEST_F(SavePageTest, ThePngTipShowsCentredInTheBarForTwoSecondsAfterASave) {
    start(translucentImage(40, 40), foundation::OperationEntry::create);
    EXPECT_FALSE(page->previewButton->isHidden());
    auto tips = page->tips();
    ASSERT_NE(tips, nullptr);
    ASSERT_EQ(tips->superview(), page->navBar.get());
    const gfx::Rect bar = page->navBar->bounds();
    EXPECT_NEAR(tips->center().x, bar.width() / 2, 0.01);
    EXPECT_NEAR(tips->center().y, bar.height() / 2, 0.01);
    // The height of 1e9 is in effect unlimited, so the width alone decides how the text wraps.
    const gfx::Size fitting = tips->sizeThatFits({bar.width() - 32, 1e9});
    EXPECT_EQ(tips->bounds().size, fitting);
    EXPECT_LE(tips->bounds().width(), bar.width() - 64);
    EXPECT_EQ(tips->label()->text(), foundation::LanguageUtil::stringWithKey("save_success_toast"));
    // 1.9 s and then 2.1 s in total bracket the two seconds: the tip must still be in the bar at
    // the first and gone at the second.
    advance(1.9);
    EXPECT_EQ(tips->superview(), page->navBar.get());
    advance(0.2);
    EXPECT_EQ(tips->superview(), nullptr);
}

TEST_F(SavePageTest, ThePreviewFitsZoomsAndReturnsThePicture) {
    start(solidImage(300, 600, 200, 60, 40), foundation::OperationEntry::create);
    tap(*page->previewButton);
    auto preview = page->scaleView();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->targetFrame);
    // The card is expressed in the preview's coordinates, the same ones targetFrame uses;
    // comparing across two views would be off by their offset.
    const gfx::Rect card =
        page->imageContainerView->convert(page->imageContainerView->bounds(), preview.get());
    EXPECT_TRUE(rectNear(*preview->targetFrame, card));
    advance(SaveResultViewController::previewDuration + 0.01);
    runTurns(2);
    // 300 × 600 in the 390-point-wide page: as wide as the page, centred.
    const gfx::Size box = preview->bounds().size;
    ASSERT_EQ(box.width, 390);
    // 300 × 600 is twice as tall as wide, so a width of 390 gives a height of 780. The next check
    // makes sure that this fits, because otherwise the height would limit the picture and the
    // expected frame would be wrong.
    const double height = box.width * 2;
    ASSERT_LT(height, box.height);
    EXPECT_TRUE(rectNear(preview->imageView()->frame(), {0, (box.height - height) / 2, box.width, height}));
    // The presentation layer holds what is drawn at this moment, so this also shows that the
    // opening animation has reached its end.
    EXPECT_TRUE(rectNear(preview->imageView()->layer()->presentation().bounds, {0, 0, box.width, height}));

    // Zooming in either direction keeps the picture centred in the page.
    const gfx::Point middle{box.width / 2, box.height / 2};
    // 0.5 makes the picture smaller than the page, 10 makes it far larger, and 1 returns to the
    // fitted size; centring has to hold in all three.
    for (double scale : {0.5, 10.0, 1.0}) {
        SCOPED_TRACE(scale);
        preview->scrollView()->setZoomScale(scale);
        runTurns(1);
        // Converting the image view's own middle takes both the zoom and the scroll offset into
        // account, which its frame alone would not.
        const gfx::Point centre =
            preview->imageView()->convert(gfx::Point{preview->imageView()->bounds().width() / 2,
                                                     preview->imageView()->bounds().height() / 2},
                                          preview.get());
        EXPECT_NEAR(centre.x, middle.x, 0.5);
        EXPECT_NEAR(centre.y, middle.y, 0.5);
    }
    EXPECT_DOUBLE_EQ(preview->scrollView()->minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(preview->scrollView()->maximumZoomScale(), 10);

    // A tap (while zoomed) sends it back to the card in 0.15 s, then the preview goes.
    preview->scrollView()->setZoomScale(3);
    runTurns(1);
    tap(middle);
    // Zoom and frame are checked before any time passes: the model values change at once, while
    // the picture is still travelling on screen.
    EXPECT_DOUBLE_EQ(preview->scrollView()->zoomScale(), 1);
    EXPECT_TRUE(rectNear(preview->imageView()->frame(), *preview->targetFrame));
    EXPECT_EQ(preview->superview(), page->view().get());
    // Just past the 0.15 s of the way back; the removal follows in later turns.
    advance(0.16);
    runTurns(2);
    settle();
    EXPECT_EQ(preview->superview(), nullptr);
    // Nothing else keeps it.
    preview.reset();
    // The local pointer was the last owner, so the page must not be keeping the preview alive
    // through scaleView.
    EXPECT_EQ(page->scaleView(), nullptr);
}

TEST_F(SavePageTest, NoPictureGivesNoPreview) {
    makePage(nullptr, foundation::OperationEntry::create);
    show();
    ASSERT_NE(alert(), nullptr);
    ASSERT_TRUE(choose(foundation::LanguageUtil::stringWithKey("ok")));
    // Counted after the alert has gone and right before the call, so any difference comes from
    // previewResult.
    const auto views = page->view()->subviews().size();
    page->previewResult();
    EXPECT_EQ(page->scaleView(), nullptr);
    EXPECT_EQ(page->view()->subviews().size(), views);
}

} // namespace
} // namespace photos::testing
