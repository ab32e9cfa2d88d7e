/*
 * Runs the object removal screen against a scripted server, from a finished stroke to the saved
 * picture. A stroke uploads its mask, with the photo before it on the first one, then the service
 * names a result, which is downloaded into the remove folder and added as a step. Undo and redo
 * move an index over these steps and read their files back. Tests script the server before the
 * stroke and then wait for a step count or a status page, because the job runs on after the stroke
 * returns.
 */
#include "support/AIScreenTest.h"
#include "support/SnapshotFile.h"

#include <ai/DrawingBoard.h>
#include <ai/RemoveObjectsMaskGuideViewController.h>
#include <ai/RemoveObjectsViewController.h>

#include <aiservices/RemoveServices.h>

#include <help/RemoveObjectsHelpViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/EditSlider.h>
#include <foundation/EventCatalogue.h>
#include <foundation/FilePath.h>
#include <foundation/NetworkStatusViewController.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <core/FileManager.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace ai {
namespace {

using aiservices::RemoveServices;
using Reply = aiservices::testsupport::FakeAIServer::Reply;

// Holds the screen and what it depends on. The defaults are passed to the screen as a plain
// pointer, so they have to outlive it.
class RemoveObjectsTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        foundation::RemovePV::resetPageViews();
        // A fresh installation: neither the guide nor the help animation was shown.
        std::filesystem::remove(home / "RemoveDefaults.json");
        // The old file is deleted before this line opens it, so flags from an earlier test are not
        // read in.
        defaults = std::make_unique<core::UserDefaults>(home / "RemoveDefaults.json");
        // Both flags are set so that the guide and the flipping button stay out of the other
        // tests. The guide test removes them again before it opens the screen.
        defaults->setBool(RemoveObjectsMaskGuideViewController::kShownKey, true);
        defaults->setBool(RemoveObjectsViewController::kHelpAnimationShownKey, true);
        photo = solid(40, 30, 0, 0, 255);
    }
    // The screen, its service and the navigation go first, while what the base class set up for
    // them still exists.
    void TearDown() override {
        screen.reset();
        service.reset();
        navigation.reset();
        AIScreenTest::TearDown();
    }

    // May be called twice in one test: the second call builds a new service and screen but keeps
    // the defaults, like a later visit on the same installation. Both images are set before the
    // screen is presented, one as the shown picture and one as the picture to compare with.
    void open() {
        service = makeService<RemoveServices>();
        screen = ui::make<RemoveObjectsViewController>(service, defaults.get());
        screen->image = photo;
        screen->originalImage = photo;
        navigation = presentInNavigation(screen);
        runTurns(2);
    }
    // A stroke's mask at the photo's size: opaque white over the rectangle, clear elsewhere.
    static std::shared_ptr<gfx::Image> strokeMask(int x0, int y0, int x1, int y1) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The right and bottom edges are excluded, so 10, 10, 20, 20 covers 10 by 10
                // pixels, 100 of the 1200. The colour is white throughout and just the alpha tells
                // drawn from clear.
                const bool on = x >= x0 && x < x1 && y >= y0 && y < y1;
                pixels.insert(pixels.end(), {255, 255, 255, std::uint8_t(on ? 255 : 0)});
            }
        }
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 40, 30, pixels, 0, false);
    }
    // A stroke as the board reports it, its trace on the board meanwhile.
    void stroke() {
        // The trace is set apart from the reported mask, so a test can tell whether the screen
        // removed it or left it on the board.
        screen->drawingBoard->maskImageView()->setImage(strokeMask(10, 10, 20, 20));
        screen->didFinishDrawing(strokeMask(10, 10, 20, 20));
    }
    // Scripts one service reply and publishes the picture it names, so the download succeeds.
    // Several calls queue up and are used in the order they were made. With hold the reply waits
    // for server.release(). The path goes into the JSON unescaped, so it must not contain quotes
    // or backslashes.
    void answer(const std::string& resultPath, const gfx::Image& result, bool hold = false) {
        // The class name is needed here: the new variable already hides the inherited function of
        // the same name.
        Reply reply{200, AIScreenTest::reply(R"({"image_url":")" + resultPath + R"("})")};
        reply.hold = hold;
        server.script(RemoveServices::kFunctionName, reply);
        publishImage(resultPath, result);
    }
    // Waits for the step count to reach `count` and the page to go.
    bool untilSteps(std::size_t count) {
        // At least `count` is enough, so this is no use when a stroke replaces steps: with three
        // there already, waiting for two could end before the job has begun.
        return runUntil([&] { return screen->recorders().size() >= count && !screen->networkStatus(); }, 20);
    }
    bool untilStatus(foundation::NetworkStatus status) {
        return runUntil(
            [&] {
                // Fetched anew on each poll, since the page may not exist yet or may have been
                // replaced.
                auto page = screen->networkStatus();
                return page && page->status == status;
            },
            20);
    }
    static std::filesystem::path removeFolder() { return foundation::FilePath::removePath(); }
    std::shared_ptr<gfx::Image> boardImage() const { return screen->drawingBoard->imageView()->image(); }

    std::unique_ptr<core::UserDefaults> defaults;
    std::shared_ptr<gfx::Image> photo;
    std::shared_ptr<RemoveServices> service;
    std::shared_ptr<RemoveObjectsViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(RemoveObjectsTest, TheFirstStrokeMakesThePhotoAndTheResultTheFirstTwoSteps) {
    answer("i/first.png", *solid(40, 30, 255, 0, 0));
    open();
    EXPECT_TRUE(screen->comparedButton->isHidden());
    EXPECT_FALSE(screen->undoButton->isEnabled());
    EXPECT_FALSE(screen->redoButton->isEnabled());
    stroke();
    auto page = screen->networkStatus();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("remove_objects_processing"));
    EXPECT_EQ(page->animation, "remove_loading");
    // Drops the test's own reference, so that it cannot keep the page alive while the wait below
    // watches for it to go.
    page.reset();
    ASSERT_TRUE(untilSteps(2));
    runTurns(2);

    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 2u) << "the photo and the mask";
    // Step 0 carries the name the photo was uploaded under, so the photo goes up before the mask.
    ASSERT_EQ(screen->recorders(), (std::vector<std::string>{uploads[0], "i/first.png"}));
    // The index is 0-based and stands on the result, the last of two steps. That is why undo is on
    // and redo is off.
    EXPECT_EQ(screen->recorderCurrentIndex(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(removeFolder() / uploads[0]));
    EXPECT_TRUE(std::filesystem::is_regular_file(removeFolder() / "i/first.png"));
    EXPECT_TRUE(screen->undoButton->isEnabled());
    EXPECT_FALSE(screen->redoButton->isEnabled());
    EXPECT_FALSE(screen->comparedButton->isHidden());
    EXPECT_TRUE(screen->undoStepLabel->isHidden());
    EXPECT_TRUE(screen->redoStepLabel->isHidden());
    ASSERT_TRUE(screen->image);
    EXPECT_EQ(screen->image->pixelWidth(), 40);

    // The trace blinks, then goes, and the board shows the result.
    auto keys = screen->drawingBoard->maskImageView()->layer()->animationKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "opacity"), keys.end());
    EXPECT_TRUE(screen->drawingBoard->maskImageView()->image());
    settle();
    runTurns(2);
    EXPECT_FALSE(screen->drawingBoard->maskImageView()->image());
    // Compares pointers: the board has to show the very image the screen holds, not an equal copy.
    EXPECT_EQ(boardImage(), screen->image);

    // Holding compare shows the photo; releasing, the result.
    screen->comparedButton->sendActions(ui::ControlEvent::TouchDown);
    EXPECT_EQ(boardImage(), photo);
    screen->comparedButton->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(boardImage(), screen->image);
}

TEST_F(RemoveObjectsTest, AStrokeBesideThePhotoSendsNothing) {
    open();
    // A full trace goes on the board first, so that its absence later proves it was cleared.
    screen->drawingBoard->maskImageView()->setImage(strokeMask(0, 0, 40, 30));
    // Only faint edges: nothing above the threshold.
    std::vector<std::uint8_t> faint(40 * 30 * 4, 255);
    // Alpha is the fourth byte of a pixel, at 3, 7, 11 and so on. The whole mask gets 80 of 255,
    // so its size alone does not make it count as a stroke.
    for (std::size_t i = 3; i < faint.size(); i += 4)
        faint[i] = 80;
    screen->didFinishDrawing(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 40, 30, faint, 0, false));
    runTurns(2);
    EXPECT_FALSE(screen->networkStatus());
    EXPECT_FALSE(screen->drawingBoard->maskImageView()->image()) << "the trace is cleared";
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_TRUE(server.requests(RemoveServices::kFunctionName).empty());
    EXPECT_TRUE(screen->recorders().empty());
}

TEST_F(RemoveObjectsTest, FollowUpsNameTheShownStepAndUndoDropsTheStepsAhead) {
    // The three replies are used up in this order, one for each stroke below.
    answer("i/first.png", *solid(40, 30, 255, 0, 0));
    answer("i/second.png", *solid(40, 30, 0, 255, 0));
    answer("i/third.png", *solid(40, 30, 255, 255, 0));
    open();
    stroke();
    ASSERT_TRUE(untilSteps(2));
    // Copied, because the list changes later and the upload name is not known in advance.
    const auto photoPath = screen->recorders()[0];

    // A second stroke on the result: only the mask goes up, the result is named.
    stroke();
    ASSERT_TRUE(untilSteps(3));
    auto requests = server.requests(RemoveServices::kFunctionName);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].field("image_name"), "i/first.png");
    // Two uploads from the first stroke and one mask from the second. The first result is already
    // on the server, so its name is enough.
    EXPECT_EQ(server.uploadRequests().size(), 3u);
    EXPECT_EQ(screen->recorders(), (std::vector<std::string>{photoPath, "i/first.png", "i/second.png"}));
    runTurns(2);
    ASSERT_TRUE(snapshot(testing::snapshotFile("remove_objects_steps")));

    // Back to the photo, then a stroke: the photo is named, the steps ahead of it go.
    screen->undo();
    screen->undo();
    EXPECT_EQ(screen->recorderCurrentIndex(), 0);
    EXPECT_EQ(screen->image->pixelWidth(), 40);
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*screen->image, 5, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(screen->comparedButton->isHidden());
    EXPECT_FALSE(screen->undoButton->isEnabled());
    EXPECT_TRUE(screen->redoButton->isEnabled());
    screen->redo();
    EXPECT_EQ(screen->recorderCurrentIndex(), 1);
    EXPECT_TRUE(testkit::near(testkit::pixelAt(*screen->image, 5, 5), {255, 0, 0, 255}));
    screen->undo();
    stroke();
    // The list still has three entries when the stroke starts, so the wait looks for the new name
    // as well as the length. The result is the photo followed by the third picture.
    ASSERT_TRUE(runUntil(
        [&] { return screen->recorders().size() == 2 && screen->recorders()[1] == "i/third.png"; }, 20));
    requests = server.requests(RemoveServices::kFunctionName);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].field("image_name"), photoPath);
    EXPECT_EQ(screen->recorderCurrentIndex(), 1);
}

TEST_F(RemoveObjectsTest, UndoAndRedoMoveOnlyToStepsThatRead) {
    answer("i/first.png", *solid(40, 30, 255, 0, 0));
    open();
    // With no steps yet both calls must leave the index and the photo as they are.
    screen->undo();
    screen->redo();
    EXPECT_EQ(screen->recorderCurrentIndex(), 0);
    EXPECT_EQ(screen->image, photo);
    stroke();
    ASSERT_TRUE(untilSteps(2));
    // Undo has to read the file before it moves. If the index changed first, a failed read would
    // leave it at 0 while the board still showed the result.
    std::filesystem::remove(removeFolder() / screen->recorders()[0]);
    auto shown = screen->image;
    screen->undo();
    EXPECT_EQ(screen->recorderCurrentIndex(), 1) << "the photo's file is gone";
    EXPECT_EQ(screen->image, shown);
}

TEST_F(RemoveObjectsTest, ATimeOutThenTryAgainRunsOnlyTheDownloadAndAddsTheStep) {
    // The reply names a picture that is not published yet, so the download attempts find nothing.
    server.script(RemoveServices::kFunctionName, {200, reply(R"({"image_url":"i/late.png"})")});
    open();
    // Counted before the stroke starts the job: its first attempt may come before stroke() returns.
    const auto before = server.downloadRequests().size();
    stroke();
    for (int attempt = 1; attempt <= RemoveServices::kDownloadTries; ++attempt) {
        ASSERT_TRUE(runUntil([&] { return server.downloadRequests().size() >= before + attempt; }, 20));
        // Time may move only once the service is waiting. Advancing earlier would pass before the
        // pause began, and the next attempt would not come.
        ASSERT_TRUE(runUntil([&] { return service->isWaitingToDownload(); }, 20));
        advance(3);
    }
    ASSERT_TRUE(untilStatus(foundation::NetworkStatus::Timeout));
    auto page = screen->networkStatus();
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("network_timeout"));
    EXPECT_FALSE(page->tryButton->isHidden());
    EXPECT_TRUE(screen->drawingBoard->maskImageView()->image()) << "the trace stays";
    // The photo was uploaded, yet it is not a step: it enters the list together with the first
    // result.
    EXPECT_TRUE(screen->recorders().empty());

    const auto uploads = server.uploadRequests().size();
    // Published before the tap, so the first new attempt already finds it.
    publishImage("i/late.png", *solid(40, 30, 255, 0, 0));
    tap(*page->tryButton);
    page.reset();
    ASSERT_TRUE(untilSteps(2));
    // Neither the photo nor the mask goes up again, and the service is not asked a second time.
    EXPECT_EQ(server.uploadRequests().size(), uploads);
    EXPECT_EQ(server.requests(RemoveServices::kFunctionName).size(), 1u);
    EXPECT_EQ(screen->recorders()[0], server.uploadRequests()[0]) << "the photo is still step 0";
    EXPECT_EQ(screen->recorders()[1], "i/late.png");
}

TEST_F(RemoveObjectsTest, ClosingThePageMidJobAddsNoStep) {
    answer("i/first.png", *solid(40, 30, 255, 0, 0), true);
    open();
    stroke();
    // Waits until the request has reached the server and its answer is held. Closing sooner would
    // cancel an earlier stage of the job.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }, 20));
    auto page = screen->networkStatus();
    tap(*page->closeButton);
    page.reset();
    EXPECT_TRUE(screen->isCancelled());
    EXPECT_FALSE(screen->drawingBoard->maskImageView()->image());
    server.release();
    // The late answer needs time to come in and be ignored. Without this wait the checks below
    // could pass just because it had not arrived yet.
    runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20);
    settle();
    runTurns(3);
    EXPECT_TRUE(screen->recorders().empty());
    EXPECT_EQ(screen->image, photo);
    EXPECT_FALSE(screen->networkStatus());
}

TEST_F(RemoveObjectsTest, AResultPathOutsideTheFolderIsRefused) {
    // The address normalises to the published picture; as a file name the path climbs out of the folder.
    const std::string evil = "../../public/evil.png";
    // Scripted by hand instead of through answer(), because the path in the reply and the name of
    // the published picture differ here.
    server.script(RemoveServices::kFunctionName, {200, reply(R"({"image_url":")" + evil + R"("})")});
    publishImage("evil.png", *solid(40, 30, 255, 0, 0));
    open();
    stroke();
    ASSERT_TRUE(untilStatus(foundation::NetworkStatus::Unavailable));
    // Shows that the failure comes from the file name and not from a missing picture.
    EXPECT_EQ(server.downloadCount("evil.png"), 1u) << "the picture did arrive";
    EXPECT_TRUE(screen->recorders().empty());
    EXPECT_EQ(screen->image, photo);
    EXPECT_EQ(boardImage(), photo);
    EXPECT_TRUE(screen->drawingBoard->maskImageView()->image()) << "the trace stays";
    const auto documents = core::FileManager::documentsDirectory();
    // Two places where the file could have landed if the path had been joined to the folder as it
    // is.
    EXPECT_FALSE(std::filesystem::exists(documents / "public"));
    EXPECT_FALSE(std::filesystem::exists(documents / "workspace" / "evil.png"));
    // One level up, an absolute path, a path that goes down one level and up two, and no name at
    // all.
    for (const char* path : {"../evil.png", "/tmp/evil.png", "a/../../evil.png", ""})
        EXPECT_FALSE(RemoveObjectsViewController::stepFile(path)) << path;
    // Subfolders are allowed as long as the path stays inside the folder.
    EXPECT_EQ(RemoveObjectsViewController::stepFile("i/2024-01-01/ok.png"),
              (removeFolder() / "i/2024-01-01/ok.png").string());
}

TEST_F(RemoveObjectsTest, ReopeningDeletesThePreviousStepFiles) {
    answer("i/first.png", *solid(40, 30, 255, 0, 0));
    open();
    stroke();
    ASSERT_TRUE(untilSteps(2));
    ASSERT_TRUE(std::filesystem::exists(removeFolder() / "i/first.png"));
    // The first screen has to be gone before the second visit, whose opening must not find the old
    // steps.
    screen.reset();
    navigation.reset();
    open();
    EXPECT_FALSE(std::filesystem::exists(removeFolder() / "i/first.png"));
}

TEST_F(RemoveObjectsTest, TheSliderSetsTheBrushSize) {
    open();
    EXPECT_EQ(screen->sliderValueLabel->text(), "35");
    EXPECT_EQ(screen->sliderTitleLabel->text(), foundation::LanguageUtil::stringWithKey("size"));
    EXPECT_FLOAT_EQ(screen->sliderView->value(), 35);
    // The opening size is a value of its own: the formula used for slider moves, 0.6 times the
    // value plus 0.4, would give 21.4 for 35.
    EXPECT_DOUBLE_EQ(screen->drawingBoard->strokeSize(), 21);
    struct Case {
        float value;
        double brush;
        const char* label;
    };
    // The label cuts off the fraction while the brush keeps it: 42.7 shows 42 and gives 26.02. The
    // tolerance is there because the slider stores a float.
    for (const auto& c : {Case{1, 1.0, "1"}, Case{100, 60.4, "100"}, Case{42.7f, 42.7 * 0.6 + 0.4, "42"}}) {
        screen->sliderView->setValue(c.value);
        // Setting the value in code does not count as a user's move, so the action is sent by
        // hand. The size indicator shows during the drag and goes when the finger lifts.
        screen->sliderView->sendActions(ui::ControlEvent::ValueChanged);
        EXPECT_NEAR(screen->drawingBoard->strokeSize(), c.brush, 1e-4);
        EXPECT_EQ(screen->sliderValueLabel->text(), c.label);
        EXPECT_FALSE(screen->drawingBoard->touchIndicatorView()->isHidden());
    }
    screen->sliderView->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(screen->drawingBoard->touchIndicatorView()->isHidden());
}

TEST_F(RemoveObjectsTest, TheGuideShowsOnceAndTheHelpButtonFlipsOncePerInstall) {
    // Takes back the flags from SetUp, which has to happen before open() reads them.
    defaults->removeObject(RemoveObjectsMaskGuideViewController::kShownKey);
    defaults->removeObject(RemoveObjectsViewController::kHelpAnimationShownKey);
    open();
    auto* guide = dynamic_cast<RemoveObjectsMaskGuideViewController*>(navigation->presentedViewController());
    ASSERT_TRUE(guide);
    ASSERT_TRUE(guide->messageLabel.lock());
    EXPECT_EQ(guide->messageLabel.lock()->text(),
              foundation::LanguageUtil::stringWithKey("remove_guid_desc2"));
    EXPECT_TRUE(defaults->boolForKey(RemoveObjectsMaskGuideViewController::kShownKey).value_or(false));
    // The flips started with the screen (the first one mirrors the button) and end, unmirrored, after 3 s.
    EXPECT_TRUE(screen->helpAniIng());
    EXPECT_DOUBLE_EQ(screen->helpButton->transform().a, -1);
    tap({200, 700});
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // Five half seconds bring the clock to 2.5 s, still within the animation. The 0.6 after the
    // loop takes it to 3.1 s, just past the end.
    for (int step = 0; step < 5; ++step)
        advance(0.5);
    EXPECT_TRUE(screen->helpAniIng()) << "the third flip waits a second";
    advance(0.6);
    runTurns(2);
    EXPECT_FALSE(screen->helpAniIng());
    EXPECT_EQ(screen->helpButton->transform(), gfx::AffineTransform::identity());
    EXPECT_TRUE(defaults->boolForKey(RemoveObjectsViewController::kHelpAnimationShownKey).value_or(false));

    // Once per install: a second visit shows neither.
    screen.reset();
    navigation.reset();
    // The same defaults are passed in again, and the flags written during the first visit keep
    // both away.
    open();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_FALSE(screen->helpAniIng());
}

TEST_F(RemoveObjectsTest, HelpPresentsTheHelpPageFullScreen) {
    open();
    tap(*screen->helpButton);
    settle();
    // The page may be presented by the screen or by the navigation around it, so both are tried.
    // If neither has one, the cast gives null and the assertion stops the test.
    auto* presented = screen->presentedViewController() ? screen->presentedViewController()
                                                        : navigation->presentedViewController();
    auto* help = dynamic_cast<help::RemoveObjectsHelpViewController*>(presented);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
}

TEST_F(RemoveObjectsTest, SavePushesTheSavePageWithTheShownStep) {
    open();
    // Takes out the events recorded while the screen opened, so that the check at the end sees
    // those of the save.
    analytics.take();
    std::vector<std::shared_ptr<gfx::Image>> done;
    screen->doneHandle = [&](RemoveObjectsViewController&, std::shared_ptr<gfx::Image> image) {
        done.push_back(image);
    };
    screen->save();
    settle();
    ASSERT_EQ(saveRequests.size(), 1u);
    // Without a stroke there are no steps, and the shown picture is the photo object itself.
    EXPECT_EQ(saveRequests[0].image, photo);
    EXPECT_EQ(saveRequests[0].from, foundation::OperationEntry::remove);
    EXPECT_EQ(navigation->topViewController(), saveRequests[0].page.get());
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(contents("SaveClick"), std::vector<std::string>{"Remove_Save"});
}

} // namespace
} // namespace ai
