/*
 * Checks what the avatar progress screen sends, shows and reports while a generation runs,
 * succeeds, fails or is abandoned. open() presents the screen over root, and a screen with
 * something to send gets a recording client. The test then plays the server with completePending()
 * on that client and lets the run loop turn before it looks. A success arrives in `completed`
 * through the callback that open() hands over, a failure as a child page that failurePage() finds.
 * The loading texts follow advance(), so several tests step five seconds to get past the last
 * change at four.
 */
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarProgressViewController.h>

#include <ai/AIAvatarResultViewController.h>

#include <foundation/KOServicesError.h>
#include <foundation/LanguageUtil.h>

#include <net/ImageLoader.h>

#include <testkit/MissingGlyphs.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

using aiservices::testsupport::GenerationOutcome;
using foundation::KOServicesError;
using Progress = AIAvatarProgressViewController;
using Strings = std::vector<std::string>;

// Clients are made in the order the screens open, so in a test that opens several, service(i)
// belongs to the i-th screen that had something to send.
class ProgressTest : public testing::AvatarScreenTest {
protected:
    // The base SetUp has to run first: it installs the client maker, the recorded ads and the
    // English strings that a progress screen uses once it is presented.
    void SetUp() override {
        AvatarScreenTest::SetUp();
        root = ui::make<ui::ViewController>();
        present(root);
    }

    // Style, ratio and count are fixed, so a test names just the inputs it is about. Called
    // without arguments it makes a first request: no gender, no stored path, the prompt "a
    // knight". The result is null when the screen does not open, as happens offline.
    std::shared_ptr<Progress> open(std::optional<AvatarGender> gender = std::nullopt,
                                   std::optional<std::string> path = std::nullopt,
                                   std::optional<std::string> prompt = std::string("a knight"),
                                   bool isHairStyle = false) {
        // The callback reads closeOnComplete when the answer arrives, not when the screen opens.
        // Its own `path` is the one the service reported and hides the argument of open(), which
        // has been moved from by then.
        auto screen = Progress::present(*root, photo, std::move(path), gender, std::move(prompt),
                                        std::string("style-7"), isHairStyle, 4, 4,
                                        [this](Progress&, Strings urls, std::optional<std::string> path) {
                                            completed.push_back({std::move(urls), std::move(path)});
                                            return closeOnComplete;
                                        });
        // Lets the work queued by present() run, so that the request, or the failure page when
        // there is nothing to send, can be checked as soon as open() returns.
        runTurns(2);
        return screen;
    }

    // Shown means both a child of root and a view lying directly in root's view; a screen that is
    // half removed counts as gone. viewIfLoaded() is used so that asking does not itself load the
    // view.
    bool isShown(const Progress& screen) const {
        for (const auto& child : root->children())
            if (child.get() == &screen)
                return screen.viewIfLoaded() && screen.viewIfLoaded()->superview() == root->view().get();
        return false;
    }
    // The failure page over `screen`, if any.
    static std::shared_ptr<ai::AIAvatarResultViewController> failurePage(Progress& screen) {
        // Looks through the direct children and gives null when none is a failure page. The tests
        // read that null as waiting, finished or closed.
        for (const auto& child : screen.children())
            if (auto page = std::dynamic_pointer_cast<ai::AIAvatarResultViewController>(child))
                return page;
        return nullptr;
    }
    static std::string text(const Progress& screen) { return screen.messageLabel->text(); }

    // The arguments of one call of the completion callback.
    struct Completion {
        Strings urls;
        std::optional<std::string> path;
    };
    std::shared_ptr<gfx::Image> photo{testing::solid(300, 400, 30, 140, 220)};
    // Collects the calls from every screen opened in the test, so its size counts completions and
    // an empty list means that none of them completed.
    std::vector<Completion> completed;
    // The callback's answer to the screen: true has it remove itself, false leaves it in place.
    bool closeOnComplete{false};
};

// The clock is stepped to just before and then onto a change: 1.9 s still shows the first text,
// 1.9 + 0.1 = 2 s the second, and 2 + 2 = 4 s the third.
TEST_F(ProgressTest, TextsChangeAtZeroTwoAndFourSecondsAndTryAgainDoesNotRestartThem) {
    using foundation::LanguageUtil;
    // The first two texts have a space before the emoji, the third has none; the comparison is
    // exact, so the difference matters.
    const Strings expected{
        LanguageUtil::stringWithKey("avatar_loading_desc1") + " \xF0\x9F\x98\x8D",
        LanguageUtil::stringWithKey("avatar_loading_desc2") + " \xF0\x9F\x8E\x89",
        LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\xF0\x9F\x8E\x81",
    };
    // Were a lookup to answer with the bare key, the screen and `expected` would still agree with
    // each other, so the keys are checked on their own.
    for (const char* key : {"avatar_loading_desc1", "avatar_loading_desc2"})
        EXPECT_NE(LanguageUtil::stringWithKey(key), key) << "a string of its own";

    auto screen = open();
    ASSERT_TRUE(screen);
    // Each text's emoji draws.
    const auto drawn = [&] { return testkit::textsWithMissingGlyphs(*screen->view()); };
    EXPECT_EQ(text(*screen), expected[0]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    advance(1.9);
    EXPECT_EQ(text(*screen), expected[0]);
    advance(0.1);
    EXPECT_EQ(text(*screen), expected[1]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    advance(2);
    EXPECT_EQ(text(*screen), expected[2]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});

    // serviceError() is one of the errors that offer Try again, which the second half of this test
    // needs.
    ASSERT_TRUE(service().completePending(GenerationOutcome::failure(KOServicesError::serviceError())));
    runTurns(2);
    auto page = failurePage(*screen);
    ASSERT_TRUE(page && page->showTryAgain);
    page->tryAgain();
    runTurns(2);
    // The retry goes to the same client as a regenerate call instead of a second request, and it
    // carries the count of 4 given to open().
    ASSERT_EQ(service().regenerateCalls().size(), 1u);
    EXPECT_EQ(service().regenerateCalls()[0].entry, Services::Entry::progress);
    EXPECT_EQ(service().regenerateCalls()[0].count, std::optional<std::int64_t>(4));
    advance(5);
    EXPECT_EQ(text(*screen), expected[2]) << "the last text stays while the request runs again";
}

// A female or male gender is put before the prompt, as in "female, a knight"; `other` and no
// gender leave it as typed. isFirst is the reverse of having a path: "up/a.webp" gives false, no
// path gives true.
TEST_F(ProgressTest, GenderPrefixesThePromptAndIsFirstMeansNoPath) {
    struct Case {
        std::optional<AvatarGender> gender;
        std::optional<std::string> path;
        std::string sent;
    };
    const Case cases[] = {
        {AvatarGender::female, std::nullopt, "female, a knight"},
        {AvatarGender::male, "up/a.webp", "male, a knight"},
        {AvatarGender::other, std::nullopt, "a knight"},
        {std::nullopt, "up/b.webp", "a knight"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto screen = open(c.gender, c.path);
        ASSERT_TRUE(screen);
        // Row i has client i because each row opens exactly one screen. A row that made no client
        // would shift the ones after it.
        const auto calls = service(i).requestCalls();
        ASSERT_EQ(calls.size(), 1u) << i;
        EXPECT_EQ(calls[0].prompt, c.sent) << i;
        EXPECT_EQ(calls[0].isFirst, !c.path.has_value()) << i;
        EXPECT_EQ(calls[0].photo.imageName, c.path) << i;
        // Compares pointers, so the very image handed to open() has to reach the client, not a
        // copy with equal pixels.
        EXPECT_EQ(calls[0].photo.image, photo) << i;
        EXPECT_EQ(calls[0].avatarID, "style-7") << i;
        EXPECT_EQ(calls[0].ratioIndex, 4) << i;
        EXPECT_EQ(calls[0].count, 4) << i;
        // Takes the screen off root before the next row opens its own.
        screen->close();
    }
}

TEST_F(ProgressTest, SuccessCachesTheImageUnderTheFirstURLAndCompletesOnce) {
    auto screen = open();
    // Eight pixels wide, unlike the 300 pixel photo, so the width check below tells the result
    // from the picture that was sent.
    auto result = testing::solid(8, 8, 250, 10, 10);
    // The image loader is shared by the whole program, so these URLs are used by no other test
    // here; an entry left by another test would spoil both cache checks.
    const Strings urls{"https://store.test/r/cache-first.png", "https://store.test/r/second.png"};
    ASSERT_TRUE(service().completePending(GenerationOutcome::success(urls, "up/p.webp", result)));
    runTurns(2);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].urls, urls);
    EXPECT_EQ(completed[0].path, std::optional<std::string>("up/p.webp"));
    EXPECT_EQ(screen->resultURLs, urls);
    EXPECT_EQ(screen->originalImagePath, std::optional<std::string>("up/p.webp"));
    auto cached = net::ImageLoader::shared().cachedImage(urls[0]);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->pixelWidth(), 8);
    // The answer carries a single image, which belongs to the first URL. The second must stay
    // uncached, or it would show the wrong picture.
    EXPECT_FALSE(net::ImageLoader::shared().cachedImage(urls[1]));

    // False leaves the screen, its banner and its last text in place.
    advance(5);
    EXPECT_TRUE(isShown(*screen));
    EXPECT_FALSE(screen->adBannerView()->isHidden());
    EXPECT_FALSE(screen->adBannerView()->subviews().empty());
    EXPECT_EQ(text(*screen),
              foundation::LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\xF0\x9F\x8E\x81");
    EXPECT_FALSE(failurePage(*screen));
    snapshot(testing::snapshotFile("avatar_progress"));
}

// An empty list still counts as a success: the callback gets it as it is and no failure page
// appears, although there is no first URL to store the image under.
TEST_F(ProgressTest, AnEmptyListCachesNothingAndCompletesWithIt) {
    auto screen = open();
    ASSERT_TRUE(service().completePending(
        GenerationOutcome::success(Strings{}, "up/e.webp", testing::solid(4, 4, 1, 2, 3))));
    runTurns(2);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(completed[0].urls.empty());
    EXPECT_FALSE(failurePage(*screen));
}

TEST_F(ProgressTest, CompleteAnsweringTrueRemovesTheScreen) {
    closeOnComplete = true;
    // Just a weak pointer is kept, as a shared one held by the test would keep the screen alive
    // and the expiry check at the end could not pass.
    std::weak_ptr<Progress> weak = open();
    ASSERT_TRUE(weak.lock());
    ASSERT_TRUE(service().completePending(GenerationOutcome::success(Strings{"u"}, "up/t.webp")));
    runTurns(2);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(root->view()->subviews().empty());
    // The timed text steps hold the screen until they have run, so its release is checked after
    // the four second step and not right after the removal.
    advance(5);
    EXPECT_TRUE(weak.expired()) << "the message steps let go once run";
}

// Timeouts, a failed upload, a service error and an empty output offer Try again. The other errors
// in the table, and a failure without an error, show the page without it.
TEST_F(ProgressTest, ErrorsWorthRepeatingOfferTryAgain) {
    struct Case {
        std::optional<KOServicesError> error;
        bool tryAgain;
    };
    using Timeout = KOServicesError::Timeout;
    const Case cases[] = {
        {KOServicesError::timeout(Timeout::upload), true},
        {KOServicesError::timeout(Timeout::service), true},
        {KOServicesError::timeout(Timeout::download), true},
        {KOServicesError::uploadFailed(), true},
        {KOServicesError::serviceError(), true},
        {KOServicesError::outputEmpty(), true},
        {KOServicesError::invalidToken(), false},
        {KOServicesError::invalidJSON(), false},
        {KOServicesError::networkError(), false},
        {KOServicesError::translate(), false},
        {KOServicesError::cancel(), false},
        {KOServicesError::inputEmpty(KOServicesError::InputEmpty::source), false},
        {std::nullopt, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Names the row in each failure message; the last row has no error to describe.
        const std::string name = c.error ? std::string(c.error->description()) : "no error";
        auto screen = open();
        ASSERT_TRUE(service(i).completePending(GenerationOutcome::failure(c.error))) << name;
        runTurns(2);
        auto page = failurePage(*screen);
        ASSERT_TRUE(page) << name;
        EXPECT_EQ(page->showTryAgain, c.tryAgain) << name;
        // The flag and the button are checked separately, since the button's visibility is what
        // the user sees.
        EXPECT_EQ(page->tryButton->isHidden(), !c.tryAgain) << name;
        EXPECT_TRUE(completed.empty()) << name;

        // Back on the page closes the screen; only the repeatable failures revoke the task as well.
        page->back();
        runTurns(2);
        EXPECT_FALSE(isShown(*screen)) << name;
        // A repeatable failure leaves a task that could still be run again, so leaving the page
        // revokes it once; the other rows expect no revoke.
        EXPECT_EQ(service(i).revokeCalls().size(), c.tryAgain ? 1u : 0u) << name;
    }
}

TEST_F(ProgressTest, ATryAgainWithoutStoredInputsShowsThePageWithoutTryAgain) {
    // The recording client keeps what request() was given, so take a fresh one for the retry.
    auto screen = open();
    ASSERT_TRUE(service().completePending(GenerationOutcome::failure(KOServicesError::uploadFailed())));
    runTurns(2);
    failurePage(*screen)->tryAgain();
    runTurns(2);
    // Try again takes the first page away at once, so a page found later must come from the second
    // answer.
    EXPECT_FALSE(failurePage(*screen)) << "waiting again";
    // The same client answers the retry, this time with an error that is not repeatable, so the
    // new page must not inherit the button of the first.
    ASSERT_TRUE(service().completePending(
        GenerationOutcome::failure(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source))));
    runTurns(2);
    auto page = failurePage(*screen);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->showTryAgain);
}

// The photo is passed, but with no prompt there is no request to make. The page is up as soon as
// open() returns, without any answer from a client.
TEST_F(ProgressTest, NothingToSendShowsTheFailurePageWithoutTryAgain) {
    auto screen = open(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(clients.empty()) << "nothing was sent";
    auto page = failurePage(*screen);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->showTryAgain);
    // The page's frame is in the coordinates of the screen's view, so equality with its bounds
    // means it covers the whole screen.
    EXPECT_EQ(page->view()->frame(), screen->view()->bounds());
}

// Records, at each revoke, whether the screen had already gone.
class OrderRecordingServices : public aiservices::testsupport::RecordingAIAvatarServices {
public:
    // May stay empty; revokeTask() then just records.
    std::function<void()> onRevoke;
    // The hook runs before the call is recorded and passed on, so it sees the screen in the state
    // it had when it asked for the revoke.
    void revokeTask(std::optional<std::string> taskID, RevokeCompletion complete) override {
        if (onRevoke)
            onRevoke();
        RecordingAIAvatarServices::revokeTask(std::move(taskID), std::move(complete));
    }
};

TEST_F(ProgressTest, BackClosesFirstThenRevokesAndALateCompletionChangesNothing) {
    auto recording = std::make_shared<OrderRecordingServices>();
    // Replaces the maker set by the base fixture, so `clients` stays empty here and the test talks
    // to `recording` instead of service().
    Progress::serviceMaker() = [recording] { return recording; };
    auto screen = open();
    ASSERT_TRUE(screen);
    std::vector<std::string> order;
    // Captures `screen` by reference and dereferences it, so a revoke must come before
    // screen.reset() below.
    recording->onRevoke = [&] {
        order.push_back(isShown(*screen) ? "revoke while shown" : "revoke after close");
    };
    // Held apart from the screen, so that its subviews can still be looked at once the screen is
    // gone.
    auto container = screen->adBannerView();
    ASSERT_FALSE(container->subviews().empty()) << "a banner";

    screen->back();
    EXPECT_EQ(order, std::vector<std::string>{"revoke after close"});
    // Exactly one revoke, and without a task ID, as the service has not answered yet.
    EXPECT_EQ(recording->revokeCalls(), std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_TRUE(root->children().empty());

    // The late answer of the job finds the screen closed.
    ASSERT_TRUE(recording->completePending(GenerationOutcome::success(Strings{"late"}, "up/l.webp")));
    runTurns(2);
    EXPECT_TRUE(completed.empty());
    EXPECT_FALSE(failurePage(*screen));

    // Drops the test's own hold, then lets the remaining text steps run; after that nothing may
    // keep the screen alive.
    std::weak_ptr<Progress> weak = screen;
    screen.reset();
    advance(5);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(container->subviews().empty()) << "the banners go with the screen";
}

TEST_F(ProgressTest, OfflineGivesTheToastAndNoScreen) {
    // Has to come before open(), which then returns null. The base TearDown makes the network
    // reachable again for the next test.
    testing::setReachable(false);
    EXPECT_FALSE(open());
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(clients.empty()) << "no client was made";
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(ui::ProgressHUD::isVisible() && hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
}

// The same page reports under AvatarPV or HairPV depending on isHairStyle. One screen of each kind
// is opened and each event must appear exactly once, so a screen that reported to both would fail.
TEST_F(ProgressTest, PageViewNamesTheFlow) {
    open();
    open(std::nullopt, std::nullopt, std::string("hair"), true);
    EXPECT_EQ(contents("AvatarPV"), Strings{"ProcessPage"});
    EXPECT_EQ(contents("HairPV"), Strings{"ProcessPage"});
}

} // namespace
} // namespace avatar
