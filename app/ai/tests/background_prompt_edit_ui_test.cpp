/*
 * Runs the background prompt page inside a real navigation controller, with a presenter that
 * records requests instead of sending them. The tests enter a prompt, start generating, and then
 * play the service's part by calling handleGenerateResult with the recorded job. They follow the
 * page through its states: editing, waiting with a progress page as child, a failure page, or a
 * result passed to `complete`. Network state, language, ads and logged page views are shared by
 * the whole program, so SetUp and TearDown bring them to a known state.
 */
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/AIAvatarGenerateButton.h>
#include <ai/AIAvatarPromptListView.h>
#include <ai/AIAvatarResultViewController.h>
#include <ai/AutoSizeTextView.h>
#include <ai/Interfaces.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditPresent.h>

#include <foundation/AIBGPV.h>
#include <foundation/BaseController.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/KOServicesError.h>
#include <foundation/LanguageUtil.h>

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/RecordingAds.h>

#include <testkit/MissingGlyphs.h>
#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/ProgressHUD.h>
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/TextView.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

// At file scope, so that the home folder is there before SetUp first reaches AppConfig through
// programReachability().
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::KOServicesError;
using Strings = std::vector<std::string>;

// The step's presenter, recording the requests it was asked for with their jobs.
class RecordingBackgroundPresent : public AIPromptEditPresent {
public:
    using AIPromptEditPresent::AIPromptEditPresent;

    bool isAIBackground() const override { return true; }
    // Sends nothing. It notes the prompt and the job current at that moment, which a test later
    // hands back as the answer to this very request.
    void requestGenerate(const std::string& prompt, const Image&,
                         const std::optional<std::string>&) override {
        calls.push_back("request " + prompt);
        jobs.push_back(currentJob());
    }
    void tryAgain() override {
        calls.push_back("tryAgain");
        jobs.push_back(currentJob());
    }

    Strings calls;
    // One entry per request or repeat. A cancel adds to `calls` only, so the two lists need not
    // run in step; the tests take the last job.
    std::vector<Job> jobs;
    void cancel() override {
        // The base class does its own cancelling first; the override only adds the note.
        AIPromptEditPresent::cancel();
        calls.push_back("cancelTask");
    }
};

class BackgroundPromptStepTest : public testkit::ScreenTest {
protected:
    // The keyboard test computes with this height of 844, and at scale 1.0 a point is one pixel in
    // the snapshot test.
    BackgroundPromptStepTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        // Comes first, because it installs the manual network source that AppConfig is then made
        // over.
        testing::programReachability();
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        // Page views are logged once per flow, and that memory outlives a test; without the reset
        // an earlier test would swallow this one's events.
        foundation::AIBGPV::resetPageViews();
    }

    void TearDown() override {
        // The page and its owners are released and another controller is presented before the
        // shared services are put back, so that nothing of the page still uses them when they
        // change.
        step.reset();
        presenter.reset();
        navigation.reset();
        root.reset();
        present(ui::make<ui::ViewController>());
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    // The step pushed over a placement screen, as the feature opens it; `modally`: in a navigation
    // presented full screen over a plain root.
    void open(int width = 300, int height = 400, bool modally = false) {
        // Fills the source with one opaque orange, which the snapshot test looks for in the
        // preview.
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {230, 120, 20, 255});
        presenter = std::make_shared<RecordingBackgroundPresent>(
            gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true), std::nullopt,
            std::nullopt);
        step = ui::make<AIBackgroundPromptEditViewController>();
        // Presenter and callback are in place before the push, which is when the page first comes
        // on screen.
        step->present = presenter;
        step->complete = [this](Strings urls, std::string prompt, std::string path) {
            completed.push_back(std::to_string(urls.size()) + " " + prompt + " " + path);
            // The answer tells the page whether to dismiss itself; it is read at the call, so a
            // test may set it up to then.
            return dismissOnComplete;
        };
        // Lies under the page, so that there is something to pop back to and the stack counts two.
        placement = ui::make<foundation::BaseController>();
        navigation = ui::make<foundation::BaseNavigationController>(placement);
        if (modally) {
            root = ui::make<ui::ViewController>();
            present(root);
            navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
            root->present(navigation, false);
        } else {
            present(navigation);
        }
        runTurns(2);
        navigation->pushViewController(step, false);
        runTurns(2);
    }

    std::string text() const { return step->textView->textView()->text(); }
    // The button counts as on only when it takes touches and its mask is hidden, so a button that
    // merely looks enabled does not pass.
    bool generateOn() const {
        return step->generateButton->isUserInteractionEnabled() &&
               step->generateButton->buttonMaskView->isHidden();
    }
    void generate(const std::string& prompt) {
        step->setPrompt(prompt);
        // Called by hand, so that the button follows the new text whatever setPrompt() reports
        // itself; a button still off would not take the tap.
        step->autoSizeTextViewDidChange(*step->textView);
        tap(*step->generateButton->generateButton);
    }
    // Counts the page's children rather than asking loadingVC(), which names one page and would
    // hide a second.
    std::size_t waitingPages() const {
        return std::count_if(step->children().begin(), step->children().end(), [](const auto& child) {
            return std::dynamic_pointer_cast<AIGenerateProgressViewController>(child) != nullptr;
        });
    }
    // The first failure page among the children, or nullptr when there is none.
    std::shared_ptr<AIAvatarResultViewController> failurePage() const {
        for (const auto& child : step->children())
            if (auto failure = std::dynamic_pointer_cast<AIAvatarResultViewController>(child))
                return failure;
        return nullptr;
    }
    // Asks the navigation controller directly whether the swipe back may begin, without making the
    // gesture.
    bool popAllowed() {
        return navigation->gestureRecognizerShouldBegin(*navigation->interactivePopGestureRecognizer());
    }
    // The "Content" values of the AI_BGPV events in the order logged; an event without such a
    // string is passed over.
    Strings pageViews() const {
        Strings found;
        for (const auto& event : analytics.events())
            if (event.name == "AI_BGPV")
                if (auto content = event.parameters.find("Content");
                    content != event.parameters.end() && content->second.asString())
                    found.push_back(*content->second.asString());
        return found;
    }

    testkit::RecordedAnalytics analytics;
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<RecordingBackgroundPresent> presenter;
    std::shared_ptr<AIBackgroundPromptEditViewController> step;
    std::shared_ptr<ui::ViewController> placement;
    // Set only when opened modally; otherwise the navigation controller itself is presented.
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<foundation::BaseNavigationController> navigation;
    Strings completed;
    bool dismissOnComplete{false};

private:
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(BackgroundPromptStepTest, TheGenerateButtonIsOnExactlyWhileThereIsText) {
    open();
    EXPECT_FALSE(generateOn());
    EXPECT_EQ(step->textView->placeholderLabel()->text(),
              foundation::LanguageUtil::stringWithKey("hint_edit_bg_prompt"));
    EXPECT_EQ(step->inputImageView->image(), presenter->originalImage());
    step->textView->becomeFirstResponder();
    type("a");
    EXPECT_TRUE(generateOn());
    type("b");
    EXPECT_TRUE(generateOn());
    // Removes both typed letters, so the button must go off with the last one.
    host().deleteBackward(2);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(generateOn());
    // A chip fills the text like typing does.
    step->didSelectPrompt(*step->promptListView, step->promptListView->dataArray().at(0));
    EXPECT_TRUE(generateOn());
    // The chosen chip now counts as selected, as its prompt is in the text.
    EXPECT_TRUE(step->isPromptSelected(*step->promptListView, step->promptListView->dataArray().at(0)));
}

TEST_F(BackgroundPromptStepTest, ThePreviewTakesTheSourcesRatio) {
    struct Case {
        int width;
        int height;
    };
    // Each round opens a new page with its own source; open() replaces the presenter, page and
    // navigation of the round before.
    for (const auto& c : {Case{300, 400}, Case{400, 200}, Case{100, 100}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        open(c.width, c.height);
        const auto frame = step->previewContainerView->frame();
        ASSERT_GT(frame.height(), 0);
        // The shape may differ a little through rounding: a source of 400 by 200 must give 2.0
        // within 0.01.
        EXPECT_NEAR(frame.width() / frame.height(), double(c.width) / c.height, 0.01);
        EXPECT_DOUBLE_EQ(step->aspectRatioConstraint->multiplier(), double(c.width) / c.height);
        EXPECT_TRUE(step->aspectRatioConstraint->isActive());
        // Below required, the ratio can give way when space is short instead of conflicting with
        // the other constraints.
        EXPECT_LT(step->aspectRatioConstraint->priority(), ui::LayoutPriority::required);
    }
}

TEST_F(BackgroundPromptStepTest, TheKeyboardLimitsThePromptBox) {
    open();
    // Taken before a keyboard shows, in the page's own coordinates.
    const double boxTop = step->textView->convert(step->textView->bounds(), step->view().get()).minY();
    // The third height puts the keyboard's top 10 above the box's top, so the room is -10 - 32 =
    // -42 and the limit must stop at 0.
    for (double keyboard : {291.0, 200.0, 844.0 - boxTop + 10}) {
        SCOPED_TRACE(keyboard);
        host().setKeyboardHeight(keyboard);
        step->textView->becomeFirstResponder();
        settle();
        // From the box's top to 32 above the keyboard: with the box at 400 and a keyboard of 291
        // it is 553 - 400 - 32 = 121.
        const double room = (844 - keyboard) - boxTop - 32;
        ASSERT_TRUE(step->textView->maxHeight());
        EXPECT_DOUBLE_EQ(*step->textView->maxHeight(), std::max(0.0, room));
        // With no room left the text view must not scroll either.
        EXPECT_EQ(step->textView->textView()->isScrollEnabled(), room > 0);
        // The keyboard goes away between rounds, so that the next height arrives with a keyboard
        // that shows anew.
        step->textView->textView()->resignFirstResponder();
        settle();
    }
}

TEST_F(BackgroundPromptStepTest, WhileWaitingThePopIsRefusedAndBackCancelsNothing) {
    open();
    EXPECT_TRUE(popAllowed());
    generate("a beach");
    EXPECT_EQ(presenter->calls, Strings{"request a beach"});
    ASSERT_TRUE(step->loadingVC());
    EXPECT_FALSE(popAllowed());
    // A drag from the left edge across most of the screen, which would pop the page if the gesture
    // were let through.
    drag({1, 400}, {330, 400}, 12, 0.3);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    // The error ends the waiting, and with it the ban on popping.
    presenter->handleGenerateResult(presenter->jobs.back(), std::nullopt, std::nullopt,
                                    KOServicesError::invalidToken());
    EXPECT_FALSE(step->loadingVC());
    EXPECT_TRUE(popAllowed());

    step->back();
    settle();
    // Only the placement screen is left.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(presenter->calls, Strings{"request a beach"}) << "nothing cancelled";
}

// Calls startGenerate() directly, as the button's callback may arrive after another page has come
// on top. Such a call must not reach the presenter, while the same call after the pop must.
TEST_F(BackgroundPromptStepTest, AGenerateCallbackWhileCoveredIsIgnored) {
    open();
    step->setPrompt("a beach");
    navigation->pushViewController(ui::make<foundation::BaseController>(), false);
    runTurns(2);
    EXPECT_FALSE(step->canStartGenerate);
    step->generateButton->startGenerate();
    EXPECT_TRUE(presenter->calls.empty());

    navigation->popViewController(false);
    runTurns(2);
    EXPECT_TRUE(step->canStartGenerate);
    step->generateButton->startGenerate();
    EXPECT_EQ(presenter->calls, Strings{"request a beach"});
}

TEST_F(BackgroundPromptStepTest, PageViewsAndOneWaitingPageAtATime) {
    open();
    EXPECT_EQ(pageViews(), Strings{"PromptPage"});
    generate("a beach");
    EXPECT_EQ(waitingPages(), 1u);
    EXPECT_EQ(pageViews(), (Strings{"PromptPage", "ProcessPage"}));

    // Kept to compare: a second showProgress() must leave this same page in place, not swap it for
    // a new one.
    auto first = step->loadingVC();
    step->showProgress(nullptr, {}, {}, {});
    EXPECT_EQ(waitingPages(), 1u);
    EXPECT_EQ(step->loadingVC(), first);
    EXPECT_EQ(pageViews(), (Strings{"PromptPage", "ProcessPage"})) << "once per flow";
    // Logged again all the same: a new flow hears it.
    foundation::AIBGPV::resetPageViews();
    // The page view is asked for on each call and held back only by the once-per-flow memory;
    // after the reset it therefore appears although no new page was made.
    step->showProgress(nullptr, {}, {}, {});
    EXPECT_EQ(waitingPages(), 1u);
    EXPECT_EQ(pageViews(), (Strings{"PromptPage", "ProcessPage", "ProcessPage"}));
}

TEST_F(BackgroundPromptStepTest, FailuresShowTheFailurePageWithTryAgainWhereItHelps) {
    struct Case {
        const char* name;
        KOServicesError error;
        // Whether the failure page offers to repeat: a time-out may pass the next time, an invalid
        // token is not offered.
        bool tryAgain;
    };
    const std::vector<Case> cases{
        {"time-out", KOServicesError::timeout(KOServicesError::Timeout::service), true},
        {"invalid token", KOServicesError::invalidToken(), false},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one page and presenter, so the calls of the row before are dropped.
        presenter->calls.clear();
        generate("a beach");
        presenter->handleGenerateResult(presenter->jobs.back(), std::nullopt, std::nullopt, c.error);
        EXPECT_FALSE(step->loadingVC());
        auto failure = failurePage();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->showTryAgain, c.tryAgain);
        EXPECT_EQ(text(), "a beach") << "the prompt survives";
        if (c.tryAgain) {
            // Repeating goes to the presenter's tryAgain(), not through a new request, and puts
            // the page back into waiting.
            failure->tryAgain();
            EXPECT_EQ(presenter->calls, (Strings{"request a beach", "tryAgain"}));
            EXPECT_TRUE(step->loadingVC());
            EXPECT_FALSE(popAllowed());
            // The waiting page's back cancels the repeated request.
            step->loadingVC()->back();
            // Backing out of the waiting page cancels, unlike backing out of the prompt page while
            // nothing runs.
            EXPECT_EQ(presenter->calls.back(), "cancelTask");
            EXPECT_TRUE(popAllowed());
        } else {
            // Leaves the failure page, so that both branches end with the prompt page alone.
            failure->back();
        }
        EXPECT_FALSE(failurePage());
    }
}

TEST_F(BackgroundPromptStepTest, ResultsGoToCompleteAndTheStepDismissesWhenAsked) {
    for (bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "kept");
        completed.clear();
        dismissOnComplete = dismiss;
        // Opened modally, because a dismissal shows only in whether the root still presents
        // something.
        open(300, 400, true);
        generate("a beach");
        presenter->handleGenerateResult(presenter->jobs.back(), Strings{"r0", "r1", "r2", "r3"},
                                        "uploads/s.webp", std::nullopt);
        // The number of addresses, the prompt and the upload path, joined by the callback set in
        // open().
        EXPECT_EQ(completed, Strings{"4 a beach uploads/s.webp"});
        settle();
        // Answering false keeps the navigation presented; answering true must take it away.
        EXPECT_EQ(root->presentedViewController() != nullptr, !dismiss);
    }
}

TEST_F(BackgroundPromptStepTest, TheBannerSitsAtTheBottom) {
    open();
    auto container = std::dynamic_pointer_cast<services::BannerContainerView>(step->adBannerView());
    ASSERT_TRUE(container);
    EXPECT_FALSE(container->isHidden());
    EXPECT_DOUBLE_EQ(step->adBannerBottom()->constant(), 0);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), step->view()->bounds().height());
    // The generate button has to end above the banner, or the advertisement would cover it.
    EXPECT_LE(step->generateButton->frame().maxY(), container->frame().minY());
}

TEST_F(BackgroundPromptStepTest, Snapshot) {
    open();
    step->setPrompt("a beach at sunset");
    step->autoSizeTextViewDidChange(*step->textView);
    runTurns(2);
    auto image = snapshot();
    ASSERT_TRUE(image);
    // The preview's place on the whole screen, since the picture is of the screen and not of the
    // page's view.
    const auto frame = step->inputImageView->convert(step->inputImageView->bounds(), nullptr);
    // The centre must show the orange of the source, which proves that the picture is drawn and
    // not just its frame laid out.
    EXPECT_TRUE(pixelNear(*image, frame.midX(), frame.midY(), {230, 120, 20, 255}));
    EXPECT_TRUE(snapshot(testing::snapshotFile("background_prompt_step")));
    EXPECT_EQ(testkit::textsWithMissingGlyphs(*step->view()), std::vector<std::string>{})
        << "the pencil draws";
}

} // namespace
} // namespace ai
