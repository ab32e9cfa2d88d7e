// The cutout screen's smooth tool and its side buttons: backdrop, preview, upload to support, and the
// choice between the eraser menu's size and softness.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutPreviewController.h>
#include <cutout/EraserMenuView.h>
#include <cutout/MetalHandler.h>
#include <cutout/SmoothMenu.h>

#include <foundation/AppSettings.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <services/MailComposer.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/ImageDecoder.h>
#include <gfx/TextLayout.h>

#include <algorithm>

namespace cutout::screentest {
namespace {

// Drives an opened cutout screen through taps on its controls and checks what a user would get:
// the alpha of the working mask, the number of undo steps, recorded events, presented controllers
// and button frames. Each test opens a model first, since the helpers read the screen the fixture
// holds. Smooth tests compare bitmaps taken before, during and after the tool; upload tests swap
// the shared mail composer for a recording one, so that a mail can be inspected.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::LanguageUtil;

// A photo of 300 × 400 points whose mask keeps the middle columns [64, 192) of its 384 × 512 bitmap.
CutoutStyleModel maskedModel() {
    // Photo and mask share the proportion 3 : 4 (300 ÷ 400 = 384 ÷ 512), so the mask's columns map
    // onto the photo by plain scaling.
    CutoutStyleModel made(photo({300, 400}));
    made.maskImage = columnsMask(384, 512, 64, 192);
    made.isNeedAi = false;
    return made;
}

// The helpers go through the fixture's screen, so a test must call open before using them.
class SideActionsTest : public CutoutScreenTest {
protected:
    std::vector<std::uint8_t> bitmapAlpha() { return alphaOf(*screen->canvas().eraserUtil()->image()); }
    // The level doubles as the button's index; at() throws for a level without a button, which
    // fails the test instead of reading out of range.
    void chooseLevel(int level) { tap(*screen->views().smoothMenu().buttons().at(std::size_t(level))); }
    bool undoControlsHidden() {
        return screen->views().undoButton().isHidden() && screen->views().undoLabel().isHidden() &&
               screen->views().redoButton().isHidden() && screen->views().redoLabel().isHidden();
    }
    // Not the negation of undoControlsHidden: if only some of the four views are hidden, both
    // helpers return false, so a half-updated state fails either check.
    bool undoControlsShown() {
        return !screen->views().undoButton().isHidden() && !screen->views().undoLabel().isHidden() &&
               !screen->views().redoButton().isHidden() && !screen->views().redoLabel().isHidden();
    }
    // The cast gives null both when nothing is presented and when the presented controller is no
    // alert, so one call serves to check presence and absence.
    ui::AlertController* alert() {
        return dynamic_cast<ui::AlertController*>(screen->navigationController()->presentedViewController());
    }
    using CutoutScreenTest::choose;
    // Declaring this overload would hide the fixture's choose for menu types, hence the using
    // declaration before it. A failed ASSERT leaves only this helper, not the calling test.
    // Settling lets the action's outcome appear, so callers ask alert() again afterwards.
    void choose(ui::AlertController& shown, std::size_t action) {
        auto* control = shown.controlFor(*shown.actions().at(action));
        ASSERT_TRUE(control);
        tap(*control);
        settle();
    }
};

TEST_F(SideActionsTest, SmoothLevelsStartFromTheSnapshotAndLevelZeroLeavesNoStep) {
    open(maskedModel());
    ASSERT_EQ(steps(), 2u);
    // Taken before the smooth tool is entered, as the reference for each level below.
    const auto snapshot = bitmapAlpha();
    choose(CutoutMenuType::smooth);
    EXPECT_TRUE(undoControlsHidden());
    ASSERT_TRUE(screen->smooth().maskForSmooth());
    EXPECT_EQ(screen->views().smoothMenu().selectedIndex(), 0);

    chooseLevel(3);
    const auto three = bitmapAlpha();
    EXPECT_NE(three, snapshot);
    // Level n is an erosion of size 2n of the snapshot: the kept band narrows, nothing new is kept.
    const auto expected = MetalHandler::shared().erode(screen->smooth().maskForSmooth(), 6);
    EXPECT_EQ(three, alphaOf(*expected));
    // The band starts with 128 × 512 = 65536 kept pixels; fewer than 124 × 512 = 63488 may stay
    // fully opaque, so more than four columns' worth must be gone.
    EXPECT_LT(std::count(three.begin(), three.end(), 255), 128 * 512 - 4 * 512);
    // ASSERT stops at the first offending pixel; EXPECT could report up to 384 × 512 = 196608
    // failures.
    for (std::size_t i = 0; i < three.size(); ++i)
        ASSERT_LE(three[i], snapshot[i]);
    // The mask on view must follow the working bitmap, or the user would judge a level by a stale
    // picture.
    EXPECT_EQ(alphaOf(*screen->views().maskView().image()), three);
    // Passing through level 1 must not change what level 3 gives. If levels built on each other,
    // sizes 6, 2 and 6 would add up and narrow the band further.
    chooseLevel(1);
    chooseLevel(3);
    EXPECT_EQ(bitmapAlpha(), three);

    chooseLevel(0);
    EXPECT_EQ(bitmapAlpha(), snapshot);
    // Choosing another tool is what ends smoothing. At level 0 there is no change to record, so
    // the count stays at 2, the undo controls return and the smoothing mask is dropped.
    choose(CutoutMenuType::eraser);
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(undoControlsShown());
    EXPECT_FALSE(screen->smooth().maskForSmooth());
    EXPECT_EQ(bitmapAlpha(), snapshot);
}

TEST_F(SideActionsTest, LeavingSmoothAtALevelSavesOneStepWithTheErodedMask) {
    open(maskedModel());
    const auto before = bitmapAlpha();
    choose(CutoutMenuType::smooth);
    chooseLevel(2);
    const auto eroded = bitmapAlpha();
    EXPECT_NE(eroded, before);
    // Here the mask differs from the one on entry, so leaving the tool commits it and the steps go
    // from 2 to 3. The menu's selection returns to 0, since the eroded mask is now the starting
    // point.
    choose(CutoutMenuType::eraser);
    EXPECT_EQ(steps(), 3u);
    EXPECT_TRUE(undoControlsShown());
    EXPECT_EQ(screen->views().smoothMenu().selectedIndex(), 0);

    // The new step holds the eroded mask: undo goes back to the mask before, redo brings it again.
    screen->undoAction();
    EXPECT_EQ(bitmapAlpha(), before);
    screen->redoAction();
    EXPECT_EQ(bitmapAlpha(), eroded);
}

TEST_F(SideActionsTest, SavingWhileSmoothingHandsOffTheErodedMaskWithoutAStep) {
    open(maskedModel());
    choose(CutoutMenuType::smooth);
    chooseLevel(2);
    const auto eroded = bitmapAlpha();
    tap(screen->views().saveButton());
    // The result may arrive after the tap has returned, so the test waits for it. The ASSERT also
    // keeps front() from being called on an empty list.
    ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
    ASSERT_TRUE(results.front().maskImage);
    EXPECT_EQ(alphaOf(*results.front().maskImage), eroded);
    // Saving reads the mask in progress without leaving the tool, so the commit seen on a tool
    // change does not happen.
    EXPECT_EQ(steps(), 2u);
}

TEST_F(SideActionsTest, TheBackdropButtonTogglesAndThenOutlivesAStyleChange) {
    open(model({400, 300}));
    // Reading the events also clears them: this call drops what opening recorded, so the later
    // comparison sees the taps alone.
    events();
    auto pattern = [&] { return screen->views().containerView().backgroundColor()->patternImage(); };
    auto uploadIcon = [&] { return screen->views().uploadButton().image(ui::ControlState::Normal); };

    tap(screen->views().bgButton());
    EXPECT_TRUE(screen->views().bgButton().isSelected());
    EXPECT_TRUE(screen->views().lockBGType());
    EXPECT_EQ(pattern(), ui::ImageAssets::named("bg_alpha_black"));
    EXPECT_EQ(uploadIcon(), ui::ImageAssets::named("cutout_upload"));
    tap(screen->views().bgButton());
    EXPECT_FALSE(screen->views().bgButton().isSelected());
    EXPECT_EQ(pattern(), ui::ImageAssets::named("bg_alpha_white"));
    EXPECT_EQ(uploadIcon(), ui::ImageAssets::named("cutout_upload_dark"));
    // The third tap leaves the black backdrop chosen, the state that the style changes below must
    // preserve.
    tap(screen->views().bgButton());
    // The parentheses pick the fill constructor: three equal pairs, one for each tap, whichever
    // way it switched.
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>(3, {"CutClick", "ChangeBG"})));

    // Dark and back to light: the chosen backdrop stays, the upload icon follows the style.
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    // Each style gets its own turns to take effect, so the return to light starts from a dark
    // style that was really applied.
    runTurns(2);
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(2);
    EXPECT_TRUE(screen->views().bgButton().isSelected());
    EXPECT_EQ(pattern(), ui::ImageAssets::named("bg_alpha_black"));
    // The same black backdrop showed the other icon right after the tap. The icon follows
    // whichever came last, the tap or the style change.
    EXPECT_EQ(uploadIcon(), ui::ImageAssets::named("cutout_upload_dark"));
}

TEST_F(SideActionsTest, PreviewShowsThePhotoThroughTheCurrentMask) {
    open(maskedModel());
    events();
    tap(screen->views().previewButton());
    settle();
    auto* preview =
        dynamic_cast<CutoutPreviewController*>(screen->navigationController()->presentedViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"CutClick", "Preview"}}));
    ASSERT_TRUE(preview->image());
    // The expected picture is built from the same photo and working mask, so the comparison covers
    // the whole alpha plane; the two samples below guard against both being wrong alike.
    const auto expected = foundation::ImageUtilities::applyingMaskImage(
        screen->originalImage(), screen->canvas().eraserUtil()->image());
    EXPECT_EQ(alphaOf(*preview->image()), alphaOf(*expected));
    // Kept in the middle band of the photo, gone at its left edge.
    const auto alpha = alphaOf(*preview->image());
    const int width = preview->image()->pixelWidth();
    // Row 10, a quarter of the way across. The kept band spans 64 ÷ 384 to 192 ÷ 384, one sixth to
    // one half of the width, so a quarter lies inside it and column 2 lies left of it.
    EXPECT_EQ(alpha[std::size_t(width) * 10 + std::size_t(width) / 4], 255);
    EXPECT_EQ(alpha[std::size_t(width) * 10 + 2], 0);
}

class UploadTest : public SideActionsTest {
protected:
    // Members are initialised before this body runs, so the composer already exists when it is
    // installed. The destructor uninstalls it before the member is released, and later tests do
    // not inherit it.
    UploadTest() { services::MailComposer::setShared(composer); }
    ~UploadTest() override { services::MailComposer::setShared(nullptr); }
    std::shared_ptr<services::RecordingMailComposer> composer{
        std::make_shared<services::RecordingMailComposer>()};
};

TEST_F(UploadTest, UploadAsksThenMailsThePhotoToSupport) {
    open(model({300, 400}));
    events();
    tap(screen->views().uploadButton());
    settle();
    auto* asked = alert();
    ASSERT_TRUE(asked);
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"CutClick", "Upload"}}));
    EXPECT_EQ(asked->title(), "");
    EXPECT_EQ(asked->message(), LanguageUtil::stringWithKey("cutout_dialog_upload_title"));
    ASSERT_EQ(asked->actions().size(), 2u);
    EXPECT_EQ(asked->actions()[0]->title(), LanguageUtil::stringWithKey("cancel"));
    EXPECT_EQ(asked->actions()[0]->style(), ui::AlertAction::Style::Cancel);
    EXPECT_EQ(asked->actions()[1]->title(), LanguageUtil::stringWithKey("upload"));
    EXPECT_EQ(asked->actions()[1]->style(), ui::AlertAction::Style::Default);
    EXPECT_EQ(asked->preferredAction(), asked->actions()[1].get());

    // Cancel sends nothing; upload hands one mail to the mail program.
    choose(*asked, 0);
    EXPECT_TRUE(composer->messages().empty());
    // The cancelled alert is gone, so the question has to be raised again and its new alert looked
    // up.
    tap(screen->views().uploadButton());
    settle();
    ASSERT_TRUE(alert());
    choose(*alert(), 1);
    // Two taps on the button but one confirmation: exactly one mail. The ASSERT also guards the
    // front() below.
    ASSERT_EQ(composer->messages().size(), 1u);
    const auto& mail = composer->messages().front();
    EXPECT_EQ(mail.subject, LanguageUtil::stringWithKey("upload_subject_cutout") + " @cutout");
    EXPECT_EQ(mail.toRecipients, std::vector<std::string>{foundation::AppSettings::current().supportEmail});
    EXPECT_EQ(mail.body, LanguageUtil::stringWithKey("upload_content_cutout"));
    EXPECT_FALSE(mail.isHTML);
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].mimeType, "image/png");
    EXPECT_EQ(mail.attachments[0].fileName, "image.png");
    const auto& data = mail.attachments[0].data;
    // Decoding shows that the attachment is a readable image and not merely labelled as one. A
    // failed decode becomes null, which the ASSERT catches before the size checks.
    auto decoded =
        gfx::ImageDecoder::decode(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))
            .valueOr(nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), screen->originalImage()->pixelWidth());
    EXPECT_EQ(decoded->pixelHeight(), screen->originalImage()->pixelHeight());
    EXPECT_FALSE(alert());
}

TEST_F(UploadTest, WithoutMailTheUploadEndsInAOneButtonAlert) {
    // The question still appears without mail; its absence shows only after upload is confirmed,
    // when a second alert takes the first one's place.
    composer->setCanSendMail(false);
    open(model({300, 400}));
    tap(screen->views().uploadButton());
    settle();
    ASSERT_TRUE(alert());
    choose(*alert(), 1);
    auto* noMail = alert();
    ASSERT_TRUE(noMail);
    EXPECT_EQ(noMail->message(), LanguageUtil::stringWithKey("alert_feedback_nologin"));
    ASSERT_EQ(noMail->actions().size(), 1u);
    EXPECT_EQ(noMail->actions()[0]->title(), LanguageUtil::stringWithKey("ok"));
    EXPECT_EQ(noMail->actions()[0]->style(), ui::AlertAction::Style::Default);
    EXPECT_TRUE(composer->messages().empty());
    choose(*noMail, 0);
    EXPECT_FALSE(alert());
}

TEST_F(SideActionsTest, TheSizeTypeButtonOffersTheOtherColumnAboveTheBrushMenu) {
    open(model({300, 400}));
    auto& menu = screen->views().eraserMenuView();
    auto& button = screen->views().sizeTypeButton();
    ASSERT_TRUE(button.isHidden());
    // The last 44 is the button's own height, which turns the bottom edge into a top edge. With a
    // height of 812 and a safe area of 34: 812 − 148 − 90 − 8 − 44 = 522.
    const double y = foundation::screenHeight() - (50 + foundation::safeAreaBottom() + 64) - 90 - 8 - 44;
    auto measured = [](const std::string& title) {
        gfx::TextAttributes attributes;
        attributes.font = gfx::Font::namedOrSystem("SFUIText-Medium", 14);
        // On one line of any height: the 16-point title box is lower than a 14-point line.
        return gfx::TextLayout::measure(gfx::AttributedString(title, attributes),
                                        {1000, gfx::TextLayout::unlimited}, 1)
            .width;
    };

    // The column shows the size: the button offers the softness; a second tap on the title hides it.
    tap(menu.sizeTitleButton());
    EXPECT_FALSE(button.isHidden());
    const double degree = measured(LanguageUtil::stringWithKey("degree"));
    // Were the text to measure as zero, the rectangles below could match around an empty title.
    ASSERT_GT(degree, 20) << "the title has room for its text";
    EXPECT_EQ(button.title(ui::ControlState::Normal), LanguageUtil::stringWithKey("degree"));
    EXPECT_EQ(button.image(ui::ControlState::Normal), ui::ImageAssets::named("cutout_degree_tip"));
    // The title starts 4 points after the icon: 8 + 24 + 4 = 36. Both are centred in the height of
    // 44: (44 − 16) ÷ 2 = 14 and (44 − 24) ÷ 2 = 10. A text 50 wide gives a title of 51 and a
    // button of 51 + 36 + 8 = 95.
    EXPECT_EQ(button.titleRect(), (gfx::Rect{36, 14, degree + 1, 16}));
    EXPECT_EQ(button.imageRect(), (gfx::Rect{8, 10, 24, 24}));
    EXPECT_EQ(button.frame(), (gfx::Rect{foundation::screenWidth() / 2, y, degree + 1 + 36 + 8, 44}));
    tap(menu.sizeTitleButton());
    EXPECT_TRUE(button.isHidden());

    // Taking the offer switches the column and hides the button.
    tap(menu.sizeTitleButton());
    tap(button);
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(menu.isSize());
    EXPECT_EQ(menu.sizeTitleButton().title(ui::ControlState::Normal), LanguageUtil::stringWithKey("degree"));

    // Now the button offers the size.
    tap(menu.sizeTitleButton());
    const double size = measured(LanguageUtil::stringWithKey("size"));
    ASSERT_GT(size, 20) << "the title has room for its text";
    EXPECT_EQ(button.title(ui::ControlState::Normal), LanguageUtil::stringWithKey("size"));
    EXPECT_EQ(button.image(ui::ControlState::Normal), ui::ImageAssets::named("cutout_size_tip"));
    // The size offer has wider margins: the icon starts at 18, so the title starts at 18 + 24 + 4
    // = 46, with 19 left after it. A text 30 wide gives 31 + 46 + 19 = 96.
    EXPECT_EQ(button.titleRect(), (gfx::Rect{46, 14, size + 1, 16}));
    EXPECT_EQ(button.imageRect(), (gfx::Rect{18, 10, 24, 24}));
    EXPECT_EQ(button.frame(), (gfx::Rect{foundation::screenWidth() / 2, y, size + 1 + 46 + 19, 44}));
    // Taking this offer leads back to the size column, so the switch works in both directions.
    tap(button);
    EXPECT_TRUE(menu.isSize());

    // Another tool hides the offer.
    tap(menu.sizeTitleButton());
    choose(CutoutMenuType::magic);
    EXPECT_TRUE(button.isHidden());
}

} // namespace
} // namespace cutout::screentest
