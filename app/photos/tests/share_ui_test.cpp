/*
 * Checks how a picture leaves the app: as a file offered to other programs, through an app's own
 * address, by mail or to the printer, and how the two rows of share buttons pick among these. The
 * fixture puts recording services in place of the shared ones, so a test calls ShareUtil and then
 * reads what the recorders received or which alert the page presents. Many tests meet in
 * ShareFile, whose copy sits at a fixed path and is reused for the picture it was written from.
 * Failures are provoked by blocking that path or by telling a recorder to refuse.
 */
#include "support/SaveReports.h"

#include <photos/ShareFile.h>
#include <photos/ShareToolsView.h>
#include <photos/ShareUtil.h>
#include <photos/ShareView.h>

#include <foundation/AppSettings.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/DisplayLanguage.h>

#include <services/MailComposer.h>
#include <services/PrintService.h>
#include <services/ShareService.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Application.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/ScrollView.h>
#include <ui/ViewController.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <functional>

namespace photos {

namespace {

namespace fs = std::filesystem;
using enum SharePlatformType;

// Created during static initialisation, before any test runs, and shared by the whole program.
// Files written by one test are therefore still there for the next, unless that test removes them.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Whether the file holds `image` (exactly for PNG, closely for JPEG).
::testing::AssertionResult holds(const fs::path& file, const gfx::Image& image, int tolerance) {
    // Both pictures are brought to RGBA8 so that their bytes line up, and the tolerance applies to
    // each channel byte on its own. A file that does not decode is reported as a failure, not
    // dereferenced.
    auto decoded = gfx::ImageDecoder::decodeFile(file);
    if (!decoded)
        return ::testing::AssertionFailure() << file << " does not decode";
    auto got = (*decoded)->converted(gfx::Image::Format::RGBA8);
    auto want = image.converted(gfx::Image::Format::RGBA8);
    // Sizes have to agree before the loop, which indexes both buffers with the bounds of the
    // first.
    if (got->pixelWidth() != want->pixelWidth() || got->pixelHeight() != want->pixelHeight())
        return ::testing::AssertionFailure() << file << " has another size";
    for (std::size_t i = 0; i < got->pixels().size(); ++i)
        if (std::abs(int(got->pixels()[i]) - int(want->pixels()[i])) > tolerance)
            return ::testing::AssertionFailure() << file << " differs at byte " << i;
    return ::testing::AssertionSuccess();
}

class ShareTest : public testkit::ScreenTest {
protected:
    // The recorders go in before the page is presented, so nothing a test does can reach the real
    // services.
    void SetUp() override {
        services::ShareService::setShared(shareService);
        services::MailComposer::setShared(mail);
        services::PrintService::setShared(printer);
        page = ui::make<ui::ViewController>();
        present(page);
    }

    // Runs after a failed assertion too, so scheme handlers that refer to a test's local variables
    // do not stay behind for the next test.
    void TearDown() override {
        for (const char* scheme : {"instagram", "whatsapp", "fb"})
            ui::Application::shared().setSchemeHandler(scheme, {});
        // Answers still queued are let through while the recorders are installed; only then are
        // the shared services reset.
        runTurns(3);
        services::ShareService::setShared(nullptr);
        services::MailComposer::setShared(nullptr);
        services::PrintService::setShared(nullptr);
    }

    // The message of the alert on show, which is then dismissed; empty when none is shown.
    std::string takeAlert() {
        // Presentation has to finish before the page can be asked for its alert, and the dismissal
        // has to finish before another one can be presented.
        settle();
        auto* alert = dynamic_cast<ui::AlertController*>(page->presentedViewController());
        if (!alert)
            return {};
        // Copied before the dismissal, which may free the alert.
        std::string message = alert->message();
        page->dismiss(false);
        settle();
        return message;
    }

    // Flattens the files of the recorded openIn calls, in the order of the calls. Other operations
    // are skipped, so an empty result means that no file was offered.
    std::vector<fs::path> openedFiles() const {
        std::vector<fs::path> files;
        for (const auto& call : shareService->calls())
            if (call.operation == "openIn")
                files.insert(files.end(), call.items.files.begin(), call.items.files.end());
        return files;
    }

    std::shared_ptr<services::RecordingShareService> shareService =
        std::make_shared<services::RecordingShareService>();
    std::shared_ptr<services::RecordingMailComposer> mail =
        std::make_shared<services::RecordingMailComposer>();
    std::shared_ptr<services::RecordingPrintService> printer =
        std::make_shared<services::RecordingPrintService>();
    std::shared_ptr<ui::ViewController> page;
};

TEST_F(ShareTest, OtherProgramsAreOfferedAPrivateFileOfThePagesOwnPicture) {
    const std::shared_ptr<const gfx::Image> translucent = translucentImage();
    const std::shared_ptr<const gfx::Image> opaque = opaqueImage();
    // One picture of each kind: the translucent one must become a PNG, which keeps its alpha, and
    // the opaque one a JPEG.
    ShareUtil::shared().share(translucent, other);
    ShareUtil::shared().share(opaque, other);
    const auto private_ = core::FileManager::temporaryDirectory();
    ASSERT_EQ(openedFiles(),
              (std::vector<fs::path>{private_ / "photo-output.png", private_ / "photo-output.jpg"}));
    // Masked to the permission bits, the folder must have exactly the owner's read, write and
    // search rights, with nothing for group or others.
    EXPECT_EQ(fs::status(private_).permissions() & fs::perms::all, fs::perms::owner_all);
    // JPEG is lossy, so up to 8 levels of difference per channel are accepted; the PNG checks in
    // these tests use 0.
    EXPECT_TRUE(holds(private_ / "photo-output.jpg", *opaque, 8));

    // A copy written from an earlier picture is never offered for a later one.
    const std::shared_ptr<const gfx::Image> earlier = translucentImage(10, 10);
    const auto earlierPng = gfx::ImageEncoder::png(*earlier);
    // Puts a 10 × 10 picture at the PNG path. The 12 × 7 one shared next goes to the same path, so
    // if the old copy were reused, the size check in holds would catch it.
    ASSERT_TRUE(ShareFile::write(earlier, *earlierPng));
    const std::shared_ptr<const gfx::Image> later = translucentImage(12, 7);
    ShareUtil::shared().share(later, other);
    EXPECT_TRUE(holds(openedFiles().back(), *later, 0));
    // The copy written from this very picture is offered as it is.
    ASSERT_TRUE(ShareFile::write(earlier, *earlierPng));
    ShareUtil::shared().share(earlier, other);
    // Compares the encoded bytes and not the pixels, since the copy already written is meant to be
    // handed over unchanged.
    EXPECT_EQ(core::FileManager::readFile(openedFiles().back()),
              std::string(earlierPng->begin(), earlierPng->end()));
}

TEST_F(ShareTest, AShareCopyThatCannotBeMadeSaysWhy) {
    const std::shared_ptr<const gfx::Image> picture = translucentImage();
    const auto png = gfx::ImageEncoder::png(*picture);
    ASSERT_TRUE(png);
    // A folder with something in it sits where the copy goes.
    const auto blocked = ShareFile::path(true);
    // The result is ignored because there may be no earlier copy to remove.
    core::FileManager::removeItem(blocked);
    ASSERT_TRUE(core::FileManager::createDirectory(blocked));
    // The file inside matters: a folder that is not empty cannot simply be replaced by the new
    // copy.
    ASSERT_TRUE(core::FileManager::writeAtomically(blocked / "inside", "x"));
    struct Case {
        const char* name;
        std::function<core::Error()> failure;
        const char* code;
        std::string names;
    };
    // An unexpected success is turned into an error with the code "none". The comparison in the
    // loop then fails with a readable message, and error() is never called on a result that holds
    // a value.
    auto ensureFailure = [](std::shared_ptr<const gfx::Image> image) {
        auto copy = ShareFile::ensure(image);
        return copy ? core::Error{"none", "made " + copy->string()} : copy.error();
    };
    auto writeFailure = [&png](std::shared_ptr<const gfx::Image> image) {
        auto written = ShareFile::write(image, *png);
        return written ? core::Error{"none", "written"} : written.error();
    };
    // The lambdas refer to the locals above and run in the loop below, not while the table is
    // built.
    const Case cases[] = {
        {"ensure, no picture", [&] { return ensureFailure(nullptr); }, "no-image", "no picture"},
        {"write, no picture", [&] { return writeFailure(nullptr); }, "no-image", "no picture"},
        {"ensure over a folder", [&] { return ensureFailure(picture); }, "io", blocked.string()},
        {"write over a folder", [&] { return writeFailure(picture); }, "io", blocked.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.failure();
        EXPECT_EQ(error.code, c.code) << error.message;
        EXPECT_NE(error.message.find(c.names), std::string::npos) << error.message;
    }
    // The refused writes must not have cleared the folder to make room for the copy.
    EXPECT_EQ(core::FileManager::readFile(blocked / "inside"), "x");

    // With the way free, the same picture succeeds, so an earlier failure must not be remembered
    // for it.
    ASSERT_TRUE(core::FileManager::removeItem(blocked));
    auto copy = ShareFile::ensure(picture);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, blocked);
    EXPECT_TRUE(holds(blocked, *picture, 0));
}

TEST_F(ShareTest, AppTargetsNeedTheirAppAndCarryTheIdentifierEncoded) {
    const std::shared_ptr<const gfx::Image> image = opaqueImage();
    std::vector<std::string> opened;
    ui::Application::shared().setSchemeHandler("instagram", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The identifier has a space and an ampersand on purpose: they must arrive as %20 and %26, as
    // a bare ampersand would end the query value after "a b".
    ShareUtil::shared().share(image, instagram, "a b&c");
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"instagram://library?LocalIdentifier=a%20b%26c"});
    // With an identifier the app is sent the address alone, and no file is offered.
    EXPECT_TRUE(openedFiles().empty());
    // Without an identifier the installed app is offered the file.
    ShareUtil::shared().share(image, instagram);
    EXPECT_EQ(openedFiles().size(), 1u);

    // No handler for the app's scheme: the not-installed alert names the app.
    std::string missing = foundation::LanguageUtil::stringWithKey("app_not_installed_title");
    // Must hold before the replacement below, because std::string::replace throws when given npos
    // as its position.
    ASSERT_NE(missing.find("%s"), std::string::npos);
    missing.replace(missing.find("%s"), 2, "WhatsApp");
    ShareUtil::shared().share(image, whatsApp);
    EXPECT_EQ(takeAlert(), missing);
    // The same app is asked for again without its handler: having an identifier must not get round
    // the check that the app is installed.
    ui::Application::shared().setSchemeHandler("instagram", {});
    ShareUtil::shared().share(image, instagram, "id");
    EXPECT_NE(takeAlert().find("Instagram"), std::string::npos);
    // Still the one file from before: neither of the two alerts came with an offer.
    EXPECT_EQ(openedFiles().size(), 1u);
}

TEST_F(ShareTest, MailGoesToTheSupportAddressWithThePictureAndPrintGetsItsFile) {
    const std::shared_ptr<const gfx::Image> image = translucentImage();
    // Without mail set up, the user gets an alert and the composer receives nothing.
    mail->setCanSendMail(false);
    ShareUtil::shared().share(image, email);
    EXPECT_EQ(takeAlert(), foundation::LanguageUtil::stringWithKey("alert_feedback_nologin"));
    EXPECT_TRUE(mail->messages().empty());

    mail->setCanSendMail(true);
    ShareUtil::shared().share(image, email);
    ASSERT_EQ(mail->messages().size(), 1u);
    const auto& message = mail->messages().front();
    EXPECT_EQ(message.toRecipients,
              std::vector<std::string>{foundation::AppSettings::current().supportEmail});
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].fileName, "image.png");
    EXPECT_EQ(message.attachments[0].mimeType, "image/png");
    const std::vector<std::uint8_t> png(message.attachments[0].data.begin(),
                                        message.attachments[0].data.end());
    // Looks at the bytes themselves, since the file name and the MIME type would pass whatever the
    // attachment held.
    EXPECT_EQ(gfx::ImageDecoder::sniff(png), gfx::ImageDecoder::Type::Png);

    // The printer gets a path, not data: the translucent picture's copy, which must match it
    // exactly.
    ShareUtil::shared().share(image, print);
    ASSERT_EQ(printer->images().size(), 1u);
    EXPECT_EQ(printer->images()[0], ShareFile::path(true));
    EXPECT_TRUE(holds(printer->images()[0], *image, 0));
}

TEST_F(ShareTest, APrintOrOpenInThatFailsSaysSoInEachLanguage) {
    const auto copy = ShareFile::path(true);
    // A folder with something in it where the copy goes: no copy can be written.
    auto blockCopy = [&] {
        core::FileManager::removeItem(copy);
        ASSERT_TRUE(core::FileManager::createDirectory(copy));
        ASSERT_TRUE(core::FileManager::writeAtomically(copy / "inside", "x"));
    };
    struct Case {
        const char* name;
        SharePlatformType type;
        std::function<void()> fail;
        const char* key;
    };
    // Both ways to fail are covered for printing and opening: a service that refuses the finished
    // copy, and a copy that cannot be made at all. For one action, both must lead to the same
    // message.
    const Case cases[] = {
        {"the printer refuses the job", print, [&] { printer->setResult(false); }, "share_print_failed"},
        {"no copy to print", print, blockCopy, "share_print_failed"},
        {"no program opens the file", other, [&] { shareService->setResult(false); }, "share_open_in_failed"},
        {"no copy to open", other, blockCopy, "share_open_in_failed"},
        {"an app's program refuses the file", whatsApp, [&] { shareService->setResult(false); },
         "share_open_in_failed"},
    };
    // Makes the app count as installed; otherwise the last case would end at the not-installed
    // alert and never reach the refusal.
    ui::Application::shared().setSchemeHandler("whatsapp", [](const std::string&) { return true; });
    for (const auto& language : foundation::testing::DisplayLanguage::all()) {
        // Lives through the inner loop, so the alert and the strings it is compared with are
        // looked up under the same language.
        foundation::testing::DisplayLanguage shown(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(language + ": " + c.name);
            // A picture of its own each time, so that no copy written before stands for it.
            const std::shared_ptr<const gfx::Image> image = translucentImage();
            c.fail();
            ShareUtil::shared().share(image, c.type);
            // The hand-off answers in a later turn; the alert's presentation then ends on the clock.
            runTurns();
            settle();
            auto* alert = dynamic_cast<ui::AlertController*>(page->presentedViewController());
            ASSERT_NE(alert, nullptr);
            const std::string message = foundation::LanguageUtil::stringWithKey(c.key);
            // The alert and the test use the same lookup, so a missing entry could give both sides
            // the bare key and still compare equal. This check rules that out.
            EXPECT_NE(message, c.key) << "the strings table has it";
            EXPECT_EQ(alert->title(), "");
            EXPECT_EQ(alert->message(), message);
            EXPECT_EQ(alert->preferredStyle(), ui::AlertController::Style::Alert);
            ASSERT_EQ(alert->actions().size(), 1u);
            EXPECT_EQ(alert->actions()[0]->title(), foundation::LanguageUtil::stringWithKey("ok"));
            EXPECT_EQ(alert->actions()[0]->style(), ui::AlertAction::Style::Default);
            page->dismiss(false);
            settle();
            // Undoes whichever failure the case caused, the blocked path included, so that the
            // next case fails for its own reason alone.
            printer->setResult(true);
            shareService->setResult(true);
            core::FileManager::removeItem(copy);
        }
    }
    // Done, they show nothing.
    const std::shared_ptr<const gfx::Image> image = translucentImage();
    // The cases above may have left jobs in the recorder, so the new one is counted against this
    // number.
    const auto printed = printer->images().size();
    ShareUtil::shared().share(image, print);
    ShareUtil::shared().share(image, other);
    EXPECT_EQ(takeAlert(), "");
    EXPECT_EQ(printer->images().size(), printed + 1);
}

TEST_F(ShareTest, TheTwoRowsListTheTargetsInTheirOwnOrders) {
    // The two orders differ at the end alone: print comes before email here and after it in the
    // tools row.
    EXPECT_EQ(ShareView::order(), (std::vector<SharePlatformType>{other, instagram, whatsApp, facebook,
                                                                  messenger, twitter, print, email}));
    EXPECT_EQ(ShareToolsView::shareTypes(),
              (std::vector<SharePlatformType>{other, instagram, whatsApp, facebook, messenger, twitter, email,
                                              print}));
    // 7 is the last raw value accepted; the values just outside the range, 8 and -1, must give an
    // empty result and not a wrong target.
    EXPECT_EQ(sharePlatformTypeFromRaw(7), other);
    EXPECT_FALSE(sharePlatformTypeFromRaw(8));
    EXPECT_FALSE(sharePlatformTypeFromRaw(-1));
    for (auto type : ShareView::order())
        EXPECT_TRUE(image(type)) << imageName(type);

    auto row = ui::make<ShareView>(gfx::Rect{0, 0, 375, 78});
    std::vector<SharePlatformType> picked;
    row->setSelectHandle([&](SharePlatformType type) { picked.push_back(type); });
    page->view()->addSubview(row);
    ASSERT_EQ(row->dataSource().size(), 8u);
    EXPECT_EQ(row->dataSource()[0].title,
              foundation::LanguageUtil::stringWithKey("results_page_share_other"));
    EXPECT_EQ(row->dataSource()[1].title, "Instagram");
    EXPECT_EQ(row->dataSource()[7].title, "E-mail");
    // Item 6 in this row's order is print. The delegate method is called directly, so no touch or
    // cell on screen is needed.
    row->didSelectItem(*row->collectionView(), ui::IndexPath::forItem(6, 0));
    EXPECT_EQ(picked, std::vector<SharePlatformType>{print});
}

TEST_F(ShareTest, ToolButtonsSpreadOverWideRowsAndScrollInNarrowOnes) {
    struct Case {
        double width;
        double pitch;
    };
    // (375 − 10 − 8 × 41) / 7 leaves a gap above 4; at 200 it is negative, so the pitch stays 45.
    for (const Case c : {Case{375, 41 + 37.0 / 7}, Case{200, 45}}) {
        SCOPED_TRACE(c.width);
        auto row = ui::make<ShareToolsView>(gfx::Rect{0, 0, c.width, 41});
        std::vector<SharePlatformType> tapped;
        row->setShare([&](SharePlatformType type) { tapped.push_back(type); });
        page->view()->addSubview(row);
        row->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(ShareToolsView::pitch(c.width, 8), c.pitch);
        ASSERT_EQ(row->buttons().size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            const auto frame = row->buttons()[i]->frame();
            EXPECT_DOUBLE_EQ(frame.origin.x, 5 + c.pitch * double(i));
            EXPECT_EQ(frame.size, (gfx::Size{41, 41}));
        }
        EXPECT_EQ(row->scrollView()->frame(), (gfx::Rect{0, 0, c.width, 41}));
        // At 375 this comes to 5 + 324 + 41 + 5 = 375, exactly the row's width, so there is
        // nothing to scroll. At 200 it is 5 + 315 + 41 + 5 = 366, which leaves 166 points to
        // scroll.
        EXPECT_DOUBLE_EQ(row->scrollView()->contentSize().width, 5 + c.pitch * 7 + 41 + 5);
        // Buttons 6 and 7 are the pair that the other row lists the other way round, so a row
        // built from the wrong order would be caught here.
        row->buttons()[6]->sendActions(ui::ControlEvent::TouchUpInside);
        row->buttons()[7]->sendActions(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(tapped, (std::vector<SharePlatformType>{email, print}));
        // The share handler refers to this pass's vector, so the row leaves the page before the
        // vector goes.
        row->removeFromSuperview();
    }
}

} // namespace

} // namespace photos
