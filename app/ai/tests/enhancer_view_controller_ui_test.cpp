/*
 * Runs the enhancer screen against a scripted server, from the loading page through success,
 * time-out, refusal and cancelling to comparing, closing and saving. A test publishes the result
 * image if the download is to succeed, calls open(), and then polls with one of the until helpers
 * before it looks at the screen. The photo is blue and 60 × 40, the result red and 120 × 80, so
 * either colour or pixel width tells which one is showing.
 */
#include "support/AIScreenTest.h"
#include "support/SnapshotFile.h"

#include <ai/EnhancerComparedView.h>
#include <ai/EnhancerViewController.h>
#include <ai/MakeGradientLayer.h>

#include <aiservices/AIEnhancerServices.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ComparedIndicatorView.h>
#include <foundation/EventCatalogue.h>
#include <foundation/NetworkStatusAnimationView.h>
#include <foundation/NetworkStatusViewController.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>
#include <ui/Button.h>
#include <ui/GradientLayer.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

namespace ai {
namespace {

using aiservices::AIEnhancerServices;
using Reply = aiservices::testsupport::FakeAIServer::Reply;

class EnhancerScreenTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        foundation::EnhancePV::resetPageViews();
        photo = solid(60, 40, 0, 0, 255);
        result = solid(120, 80, 255, 0, 0);
    }

    // Opens the screen on the photo; the server holds its reply when `hold`.
    void open(bool hold = true, const std::string& resultPath = "r/enhanced.png") {
        Reply answer{200, reply(R"({"image_url":")" + resultPath + R"("})")};
        // A held reply keeps the job in flight until release(), so a test can look at the loading
        // page without racing the answer.
        answer.hold = hold;
        server.script(AIEnhancerServices::kFunctionName, answer);
        service = makeService<AIEnhancerServices>();
        screen = ui::make<EnhancerViewController>(service);
        screen->image = photo;
        screen->originalImage = photo;
        screen->doneHandle = [this](EnhancerViewController&, std::shared_ptr<gfx::Image> image) {
            doneImages.push_back(std::move(image));
        };
        navigation = presentInNavigation(screen);
    }
    // True once the enhance request has reached the server and waits there; a test that releases
    // the reply or closes the page needs this first.
    bool untilHeld() {
        return runUntil([&] { return server.heldCount() == 1; }, 20);
    }
    // Lets `tries` waits between download attempts pass, counting from `downloadsBefore`, the downloads
    // the server had seen before the job started (read once it runs, the count may already hold its first
    // attempt, and the wait for one more would never end).
    void passDownloadWaits(int tries, std::size_t downloadsBefore) {
        const auto before = downloadsBefore;
        for (int attempt = 1; attempt <= tries; ++attempt) {
            // The order matters: first the attempt must reach the server, then the service must
            // have begun its wait, and only then does the clock move. Time advanced before the
            // wait began would not count towards it. With 4 downloads seen before, attempt 1 needs
            // a count of at least 5.
            ASSERT_TRUE(runUntil([&] { return server.downloadRequests().size() >= before + attempt; }, 20))
                << attempt;
            ASSERT_TRUE(runUntil([&] { return service->isWaitingToDownload(); }, 20)) << attempt;
            advance(3);
        }
    }
    bool untilResult() {
        return runUntil(
            [&] {
                auto page = screen->networkStatus();
                // Both halves are needed. A cancelled job also takes the page away but leaves the
                // photo in place, and a new image alone doesn't show that the page has gone.
                return screen->image != photo && (!page || !page->parent());
            },
            20);
    }
    bool untilStatus(foundation::NetworkStatus status) {
        return runUntil(
            [&] {
                // The page is fetched anew on each poll, since there may be none yet.
                auto page = screen->networkStatus();
                return page && page->status == status;
            },
            20);
    }
    // Touches the button down and up with one finger, and notes the screen's state in between,
    // because the release changes it back. `end` chooses between lifting the finger and having the
    // touch cancelled.
    void press(ui::Button& button, ui::Touch::Phase end) {
        auto center = centerOf(button);
        host().sendTouches({{900, ui::Touch::Phase::Began, center}});
        runTurns(1);
        pressedState = {screen->comparedIndicatorView()->isHidden(), screen->imagesView->progress()};
        host().sendTouches({{900, end, center}});
        runTurns(1);
    }

    std::shared_ptr<gfx::Image> photo;
    std::shared_ptr<gfx::Image> result;
    std::shared_ptr<AIEnhancerServices> service;
    std::shared_ptr<EnhancerViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::shared_ptr<gfx::Image>> doneImages;
    // What the last press() saw while the button was down: whether the indicator was hidden, and
    // the progress.
    std::pair<bool, double> pressedState;

    void TearDown() override {
        // Fixture members would otherwise outlive AIScreenTest::TearDown(), so the screen, the
        // service and the navigation are let go before it runs.
        screen.reset();
        service.reset();
        navigation.reset();
        AIScreenTest::TearDown();
    }
};

TEST_F(EnhancerScreenTest, OpeningShowsTheLoadingPageAndASuccessShowsTheSplit) {
    publishImage("r/enhanced.png", *result);
    open();
    auto page = screen->networkStatus();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, foundation::NetworkStatus::Loading);
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("ai_enhance_processing"));
    // A lookup that handed back its own key would pass the check above; this one makes sure there
    // is a real text.
    EXPECT_NE(page->message, "ai_enhance_processing");
    EXPECT_EQ(page->animation, "eanhancer_loading");
    EXPECT_FALSE(page->animationView->isHidden());
    EXPECT_EQ(page->view()->superview(), screen->view().get());
    EXPECT_EQ(screen->view()->subviews().back(), page->view()) << "over everything";
    EXPECT_TRUE(screen->compareButton->isHidden());
    EXPECT_TRUE(screen->comparedIndicatorView()->isHidden());
    // Until a result arrives the photo stands in the first place, which the result takes over
    // later.
    EXPECT_EQ(screen->imagesView->images()->first, photo);
    EXPECT_EQ(contents("EnhancePV"), std::vector<std::string>{"EditPage"});

    ASSERT_TRUE(untilHeld());
    server.release();
    ASSERT_TRUE(untilResult());
    runTurns(2);
    ASSERT_TRUE(screen->image);
    // The downloaded image is a different object from `result`, so it is known by its width: 120
    // against the photo's 60.
    EXPECT_EQ(screen->image->pixelWidth(), 120);
    EXPECT_EQ(screen->originalImage, photo);
    EXPECT_EQ(screen->imagesView->images()->first, screen->image);
    EXPECT_EQ(screen->imagesView->images()->second, photo);
    EXPECT_FALSE(screen->compareButton->isHidden());
    EXPECT_FALSE(screen->comparedIndicatorView()->isHidden());
    EXPECT_DOUBLE_EQ(screen->imagesView->progress(), 0.5);
    EXPECT_EQ(screen->comparedIndicatorView()->frame(), screen->imagesView->frame());

    // Left of the middle the photo (blue), right of it the result (red).
    auto frame = screen->imagesView->convert(screen->imagesView->bounds(), nullptr);
    const double y = frame.midY();
    // The samples lie 40 points either side of the middle, where the progress of 0.5 puts the
    // edge.
    EXPECT_TRUE(pixelNear({frame.midX() - 40, y}, {0, 0, 255, 255}, 40));
    EXPECT_TRUE(pixelNear({frame.midX() + 40, y}, {255, 0, 0, 255}, 40));
    ASSERT_TRUE(snapshot(testing::snapshotFile("enhancer_success")));
}

TEST_F(EnhancerScreenTest, HoldingCompareShowsThePhotoAndTheHandleMovesTheSplit) {
    publishImage("r/enhanced.png", *result);
    open(false);
    ASSERT_TRUE(untilResult());
    runTurns(2);

    // Lifting and cancelling must both bring back the split of 0.5 and the indicator; otherwise an
    // interrupted touch would leave the photo covering the result.
    press(*screen->compareButton, ui::Touch::Phase::Ended);
    EXPECT_TRUE(pressedState.first) << "the indicator hides while held";
    EXPECT_DOUBLE_EQ(pressedState.second, 1.0);
    EXPECT_FALSE(screen->comparedIndicatorView()->isHidden());
    EXPECT_DOUBLE_EQ(screen->imagesView->progress(), 0.5);
    press(*screen->compareButton, ui::Touch::Phase::Cancelled);
    EXPECT_DOUBLE_EQ(screen->imagesView->progress(), 0.5);
    EXPECT_FALSE(screen->comparedIndicatorView()->isHidden());

    // The handle dragged to the left edge: only the result.
    auto handle = centerOf(*screen->comparedIndicatorView()->button());
    drag(handle, {0, handle.y}, 10);
    runTurns(1);
    // The handle may be dragged past the picture's left edge, so a progress below zero is accepted
    // as well.
    EXPECT_LE(screen->imagesView->progress(), 0.0);
    auto frame = screen->imagesView->convert(screen->imagesView->bounds(), nullptr);
    const auto container = screen->imagesView->containerView()->frame();
    // The container's frame is in the view's coordinates, so its left edge is added to the view's
    // place in the window. The sample is 4 points inside the picture, where any strip of photo
    // left over would show blue.
    EXPECT_TRUE(pixelNear({frame.minX() + container.minX() + 4, frame.midY()}, {255, 0, 0, 255}, 40));
}

TEST_F(EnhancerScreenTest, ADownloadTimeOutOffersTryAgainWhichOnlyDownloads) {
    // Nothing is published at the path yet, so each download attempt fails and the waits run out.
    // The count is read before open() because the job starts there.
    const auto downloadsBefore = server.downloadRequests().size();
    open(false, "r/late.png");
    passDownloadWaits(AIEnhancerServices::kDownloadTries, downloadsBefore);
    ASSERT_TRUE(untilStatus(foundation::NetworkStatus::Timeout));
    auto page = screen->networkStatus();
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("network_timeout"));
    EXPECT_FALSE(page->animation);
    EXPECT_FALSE(page->tryButton->isHidden());
    EXPECT_TRUE(screen->compareButton->isHidden());

    // Counted after the time-out, so that whatever is added from here on belongs to the second try
    // alone.
    const auto uploads = server.uploadRequests().size();
    const auto requests = server.requests(AIEnhancerServices::kFunctionName).size();
    const auto downloads = server.downloadRequests().size();
    // Published before the tap, so the first download of the new try can already find it.
    publishImage("r/late.png", *result);
    tap(*page->tryButton);
    EXPECT_EQ(page->status, foundation::NetworkStatus::Loading);
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("ai_enhance_processing"));
    EXPECT_EQ(page->animation, "eanhancer_loading");
    ASSERT_TRUE(untilResult());
    EXPECT_EQ(server.uploadRequests().size(), uploads);
    EXPECT_EQ(server.requests(AIEnhancerServices::kFunctionName).size(), requests)
        << "no new enhance request";
    EXPECT_GT(server.downloadRequests().size(), downloads);
    EXPECT_EQ(screen->image->pixelWidth(), 120);
}

TEST_F(EnhancerScreenTest, AnInvalidTokenShowsUnavailableWithoutTryAgain) {
    // Scripted ahead of the reply that open() adds; the test relies on this one answering the
    // request.
    server.script(AIEnhancerServices::kFunctionName, {200, R"({"status":"107","data":{}})"});
    open(false);
    ASSERT_TRUE(untilStatus(foundation::NetworkStatus::Unavailable));
    auto page = screen->networkStatus();
    // The network answered: what failed is the service, not the network.
    EXPECT_EQ(page->message, foundation::LanguageUtil::stringWithKey("went_wrong") + "\n" +
                                 foundation::LanguageUtil::stringWithKey("please_try_again"));
    EXPECT_TRUE(page->tryButton->isHidden());
    EXPECT_FALSE(page->animation);
    EXPECT_TRUE(screen->compareButton->isHidden());
}

// The screen with its result handling reachable, for outcomes the real client cannot be made to give.
class OutcomeEnhancer : public EnhancerViewController {
public:
    using EnhancerViewController::EnhancerViewController;
    using EnhancerViewController::handleEnhanceResult;
};

TEST_F(EnhancerScreenTest, AnOutcomeWithNeitherResultNorErrorDoesNotLeaveThePageLoading) {
    auto client = makeService<AIEnhancerServices>();
    auto outcome = ui::make<OutcomeEnhancer>(client);
    outcome->image = photo;
    outcome->originalImage = photo;
    presentInNavigation(outcome);
    ASSERT_TRUE(outcome->networkStatus());
    // The error is itself optional, and here it is empty: the job failed without saying why. The
    // page must still leave Loading, and it ends as Unavailable with no button to try again.
    outcome->handleEnhanceResult(core::Unexpected(std::optional<foundation::KOServicesError>()));
    auto page = outcome->networkStatus();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, foundation::NetworkStatus::Unavailable);
    EXPECT_TRUE(page->tryButton->isHidden());
    // A cancelled job takes the page away and leaves the photo alone.
    outcome->handleEnhanceResult(core::Unexpected(std::optional(foundation::KOServicesError::cancel())));
    EXPECT_FALSE(page->parent());
    EXPECT_EQ(outcome->image, photo);
    EXPECT_TRUE(outcome->comparedIndicatorView()->isHidden());
    // This client is local to the test and not the fixture's `service`, so its job is ended here.
    client->cancel();
}

TEST_F(EnhancerScreenTest, ThePagesCloseEndsTheRequestAndDismissesTheScreen) {
    open();
    ASSERT_TRUE(untilHeld());
    ASSERT_EQ(root->presentedViewController(), navigation.get());
    auto page = screen->networkStatus();
    tap(*page->closeButton);
    // The server never releases its reply in this test, so the active count can fall to zero only
    // if the client drops the request. The held count of 1 below confirms that.
    EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20))
        << "the request ended while the server still held it";
    EXPECT_EQ(server.heldCount(), 1);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(EnhancerScreenTest, CloseAsksAndOnlyDiscardDismisses) {
    publishImage("r/enhanced.png", *result);
    open(false);
    ASSERT_TRUE(untilResult());
    // Both rounds use the same screen, so "cancel" has to come first: it leaves the screen up to
    // be asked again, while discarding takes it down.
    for (const char* choice : {"cancel", "text_discard"}) {
        SCOPED_TRACE(choice);
        screen->shouldClose();
        settle();
        // The alert may be presented by the screen itself or by its navigation controller, so both
        // are looked at.
        auto* presented = screen->presentedViewController() ? screen->presentedViewController()
                                                            : navigation->presentedViewController();
        auto* alert = dynamic_cast<ui::AlertController*>(presented);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), foundation::LanguageUtil::stringWithKey("discard_title"));
        ASSERT_EQ(alert->actions().size(), 2u);
        std::shared_ptr<ui::AlertAction> action;
        for (const auto& candidate : alert->actions()) {
            // The action is found by its title, so the test doesn't depend on the order of the
            // buttons.
            if (candidate->title() == foundation::LanguageUtil::stringWithKey(choice))
                action = candidate;
        }
        ASSERT_TRUE(action);
        tap(*alert->controlFor(*action));
        settle();
        settle();
        if (std::string(choice) == "cancel") {
            EXPECT_EQ(root->presentedViewController(), navigation.get());
        }
    }
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(EnhancerScreenTest, SavePushesTheSavePageWithTheResult) {
    publishImage("r/enhanced.png", *result);
    open(false);
    ASSERT_TRUE(untilResult());
    // Events logged while opening are taken out first, leaving those that save() causes.
    analytics.take();
    screen->save();
    settle();
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].image, screen->image);
    EXPECT_EQ(saveRequests[0].from, foundation::OperationEntry::enhance);
    EXPECT_EQ(navigation->topViewController(), saveRequests[0].page.get());
    ASSERT_EQ(doneImages.size(), 1u);
    // The done handler and the save page both receive the very image the screen shows, compared by
    // pointer and not by content.
    EXPECT_EQ(doneImages[0], screen->image);
    EXPECT_EQ(contents("SaveClick"), std::vector<std::string>{"Enhance_Save"});
}

TEST_F(EnhancerScreenTest, TheGradientFollowsTheInterfaceStyle) {
    open();
    // One reference serves for the whole test: a style change must recolour this same layer, as
    // the later checks read through it.
    auto& gradient = *screen->gradientLayer();
    EXPECT_EQ(gradient.colors(), gradientColors(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(gradient.colors()[0], gfx::Color::rgb(1.0, 0.95, 0.98));
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    // Both dark stops are equal, so the gradient turns into a flat colour.
    EXPECT_EQ(gradient.colors(), (std::vector<gfx::Color>{gfx::Color::rgb(0.07, 0.07, 0.07),
                                                          gfx::Color::rgb(0.07, 0.07, 0.07)}));
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(1);
    EXPECT_EQ(gradient.colors()[1], gfx::Color::rgb(0.98, 0.98, 0.98));
    EXPECT_EQ(gradient.frame(), screen->view()->bounds());
    // The first sublayer is drawn behind its siblings, which keeps the gradient under the screen's
    // content.
    EXPECT_EQ(screen->view()->layer()->sublayers().front(), screen->gradientLayer());
}

} // namespace
} // namespace ai
