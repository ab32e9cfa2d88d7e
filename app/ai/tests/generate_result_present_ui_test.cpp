/*
 * Tests the presenter behind the result screen without a real screen: a recording view writes down
 * what it is told as lines of text, and a recording subclass notes which request hooks ran and
 * under which job. A run starts with generateAgain or retry, which puts up the waiting page and
 * calls a hook. It ends when both the page's adFinished callback and handleGenerateResult have
 * reported, in either order. The job handed back with an outcome decides whether it still counts.
 * The tests compare whole call lists, so the order of calls is checked too.
 */
#include "support/ProgramConfig.h"

#include <ai/shared/AIGenerateResultPresent.h>
#include <ai/shared/AIGenerateResultView.h>

#include <foundation/KOServicesError.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::KOServicesError;
using photos::ResultImageStatus;
using Strings = std::vector<std::string>;

// Puts commas between items and none at the ends, so r0 and r1 become "r0,r1" and an empty list
// becomes an empty string.
std::string joined(const Strings& list) {
    std::string out;
    for (const auto& item : list)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// What the presenter asked of its screen, one line per call.
class RecordingResultView : public AIGenerateResultView {
public:
    // std::to_string writes six decimals, so a ratio of 1.5 is recorded as "aspect 1.500000".
    void setAspectRatio(double ratio) override { calls.push_back("aspect " + std::to_string(ratio)); }
    void reloadResults(const Strings& urls, std::optional<int> selected) override {
        // A missing selection is written as "-", which keeps it apart from tile 0, written as "0".
        calls.push_back("reload " + joined(urls) + " @" + (selected ? std::to_string(*selected) : "-"));
    }
    void setPromptText(const std::string& text) override { calls.push_back("promptText " + text); }
    void setPromptVisible(bool visible) override {
        calls.push_back(visible ? "promptShown" : "promptHidden");
    }
    // Updates of a single tile leave no line, so the call lists in the tests say nothing about
    // them.
    void setResultStatus(ResultImageStatus, int) override {}
    void setResultURL(std::optional<std::string>, int) override {}
    void showProgress(Image, Strings messages, Action adFinished, Action cancel) override {
        calls.push_back("showProgress " + joined(messages));
        // The two callbacks are kept so that a test can play the waiting page: calling adFinished
        // ends the ad stage, calling cancel acts as its back button. They stay those of the latest
        // showProgress call.
        this->adFinished = std::move(adFinished);
        this->cancel = std::move(cancel);
    }
    void hideProgress() override { calls.push_back("hideProgress"); }
    void showError(const KOServicesError& error) override {
        calls.push_back("error " + std::string(error.description()));
    }
    void showResults(const Strings& urls, std::optional<int> selected) override {
        calls.push_back("results " + joined(urls) + " @" + (selected ? std::to_string(*selected) : "-"));
    }
    void setUserInteractionEnabled(bool enabled) override {
        calls.push_back(enabled ? "touchOn" : "touchOff");
    }
    void showOriginal(bool shown) override { calls.push_back(shown ? "originalShown" : "originalHidden"); }
    void setOriginalImage(Image) override { calls.push_back("originalImage"); }
    void setPromptEditingHidden(bool hidden) override {
        calls.push_back(hidden ? "editingHidden" : "editingShown");
    }

    Strings calls;
    Action adFinished;
    Action cancel;
};

// The hooks record what they were asked, with the job they would hand back.
class RecordingResultPresent : public AIGenerateResultPresent {
public:
    using AIGenerateResultPresent::AIGenerateResultPresent;

    std::string defaultPrompt() const override { return "default"; }
    Strings loadingMessages() override { return {"wait"}; }
    void generate(const std::string& prompt, int index) override {
        hooks.push_back("generate " + prompt + " @" + std::to_string(index));
        // The job is read while the hook runs, so the presenter must have set the new job before
        // it calls the hook. Tests pass the stored value back as the job of an outcome.
        jobs.push_back(currentJob());
    }
    void tryAgain() override {
        hooks.push_back("tryAgain");
        jobs.push_back(currentJob());
    }
    void reloadResult(int index) override { hooks.push_back("reload " + std::to_string(index)); }

    Strings hooks;
    std::vector<Job> jobs;
    void cancel() override {
        // The base class runs first, as it is what hides the waiting page and drops the job; the
        // hook line then shows that the subclass was reached.
        AIGenerateResultPresent::cancel();
        hooks.push_back("cancelTask");
    }
};

class GenerateResultPresentTest : public testkit::ScreenTest {
protected:
    GenerateResultPresentTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        testing::programReachability();
        present(ui::make<ui::ViewController>());
        presenter = make(image(300, 200));
    }

    void TearDown() override {
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
    }

    std::shared_ptr<RecordingResultPresent> make(std::shared_ptr<gfx::Image> source,
                                                 std::optional<std::string> prompt = "a beach") {
        auto made = std::make_shared<RecordingResultPresent>(std::move(source), "uploads/source.webp",
                                                             std::move(prompt), Strings{"u0", "u1"});
        // Attaching the view makes the presenter configure the screen. Those lines are cleared so
        // that a test starts with an empty list; ConfiguresTheScreen needs them and builds its
        // presenters itself.
        made->setView(view);
        view->calls.clear();
        return made;
    }

    static std::shared_ptr<gfx::Image> image(int width, int height) {
        // A side of 0 is counted as 1 for the buffer, so an image of 0 by 200 still comes with 800
        // bytes of pixels. The size is worked out in size_t, and the image itself keeps the width
        // and height it was given.
        std::vector<std::uint8_t> pixels(
            std::size_t(std::max(width, 1)) * std::size_t(std::max(height, 1)) * 4, 255);
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
    }

    bool toastShown() const {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud &&
               hud->status() == foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
    }

    // All presenters of a test share this one view, so its list has to be cleared whenever a new
    // presenter takes over.
    std::shared_ptr<RecordingResultView> view{std::make_shared<RecordingResultView>()};
    std::shared_ptr<RecordingResultPresent> presenter;
};

TEST_F(GenerateResultPresentTest, ShowsAnOutcomeOnlyOnceBothTheJobAndThePageHaveReported) {
    struct Case {
        const char* name;
        bool pageFirst;
        std::optional<Strings> urls;
        std::optional<KOServicesError> error;
        std::string shown;
    };
    // With the page first, the job's report comes second and brings its index, hence "@2". With
    // the job first, the page's report comes second and the selection is "-". An empty list and a
    // missing list both end as outputEmpty when no error is given.
    const std::vector<Case> cases{
        // The page's report carries no tile to select.
        {"job first, then the page", false, Strings{"r0", "r1"}, std::nullopt, "results r0,r1 @-"},
        {"page first, then the job", true, Strings{"r0"}, std::nullopt, "results r0 @2"},
        {"addresses win over an error", true, Strings{"r0"}, KOServicesError::serviceError(),
         "results r0 @2"},
        {"an empty list is an empty output", true, Strings{}, std::nullopt, "error outputEmpty"},
        {"neither list nor error", false, std::nullopt, std::nullopt, "error outputEmpty"},
        {"an error", true, std::nullopt, KOServicesError::timeout(KOServicesError::Timeout::service),
         "error service timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make(image(300, 200));
        presenter->generateAgain(2);
        ASSERT_EQ(presenter->jobs.size(), 1u);
        ASSERT_EQ(view->calls, Strings{"showProgress wait"});
        const auto job = presenter->jobs.back();
        auto reportJob = [&] {
            // Passes the job that the hook stored, so the outcome counts as belonging to the
            // running request.
            presenter->handleGenerateResult(job, c.urls, "uploads/new.webp", "new prompt", 2, c.error);
        };
        if (c.pageFirst)
            view->adFinished();
        else
            reportJob();
        EXPECT_EQ(view->calls, Strings{"showProgress wait"}) << "nothing before the second report";
        if (c.pageFirst)
            reportJob();
        else
            view->adFinished();
        EXPECT_EQ(view->calls, (Strings{"showProgress wait", "hideProgress", c.shown}));
        // The prompt and the image path are taken over in each case, including those that end in
        // an error.
        EXPECT_EQ(presenter->prompt(), "new prompt");
        EXPECT_EQ(presenter->originalImagePath(), "uploads/new.webp");
    }
}

TEST_F(GenerateResultPresentTest, DropsOutcomesOfCancelledAndReplacedJobs) {
    struct Case {
        const char* name;
        // Runs after the first job started; returns the outcome's job.
        std::function<AIGenerateResultPresent::Job(RecordingResultPresent&, RecordingResultView&)> act;
        std::optional<Strings> urls;
        std::optional<KOServicesError> error;
        Strings after;
    };
    // Each case first lets the job start and the page report, so the outcome is the only thing
    // still awaited and would be shown at once if it were accepted. The expected lines are what
    // the action itself caused, with nothing added by the outcome.
    const std::vector<Case> cases{
        {"a late cancel after the page's back",
         [](auto& present, auto& screen) {
             screen.cancel();
             return present.jobs.back();
         },
         std::nullopt, KOServicesError::cancel(), Strings{"hideProgress"}},
        {"a late success after the page's back",
         [](auto& present, auto& screen) {
             screen.cancel();
             return present.jobs.back();
         },
         Strings{"late"}, std::nullopt, Strings{"hideProgress"}},
        {"a late failure after the presenter's cancel",
         [](auto& present, auto&) {
             present.cancel();
             return present.jobs.back();
         },
         std::nullopt, KOServicesError::serviceError(), Strings{"hideProgress"}},
        {"the first job's success after a second started",
         [](auto& present, auto& screen) {
             const auto first = present.jobs.back();
             // The second run replaces the first job, and its page reports as well. The old
             // outcome must still not be taken for the one the second job is waiting for.
             present.generateAgain(0);
             screen.adFinished();
             return first;
         },
         Strings{"old"}, std::nullopt, Strings{"showProgress wait"}},
        {"a cancel report of the running job", [](auto& present, auto&) { return present.jobs.back(); },
         std::nullopt, KOServicesError::cancel(), Strings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make(image(300, 200));
        presenter->generateAgain(1);
        view->adFinished();
        // Removes the "showProgress wait" line of the first run, so the list holds just what comes
        // after it.
        view->calls.clear();
        const auto job = c.act(*presenter, *view);
        presenter->handleGenerateResult(job, c.urls, "uploads/late.webp", "late prompt", 0, c.error);
        EXPECT_EQ(view->calls, c.after);
        // A dropped outcome must not touch the stored state either: the addresses and the prompt
        // stay those given at construction.
        EXPECT_EQ(presenter->imageURLs(), (Strings{"u0", "u1"})) << "nothing stored";
        EXPECT_EQ(presenter->prompt(), "a beach");
    }
    // Cancelling also stops the subclass's request.
    EXPECT_EQ(presenter->hooks, (Strings{"generate a beach @1"}));
    presenter->cancel();
    // The earlier check found no "cancelTask" after a cancel outcome, so this line comes from the
    // presenter's own cancel.
    EXPECT_EQ(presenter->hooks.back(), "cancelTask");
}

TEST_F(GenerateResultPresentTest, RetryStartsANewJobThenRepeatsTheRequest) {
    presenter->retry();
    EXPECT_EQ(view->calls, Strings{"showProgress wait"});
    EXPECT_EQ(presenter->hooks, Strings{"tryAgain"});
    const auto first = presenter->jobs.back();
    presenter->retry();
    ASSERT_EQ(presenter->jobs.size(), 2u);
    // A repeated request needs a job of its own; otherwise a late outcome of the first try could
    // not be told from one of the second.
    EXPECT_NE(presenter->jobs.back(), first);
    EXPECT_EQ(presenter->currentJob(), presenter->jobs.back());
}

TEST_F(GenerateResultPresentTest, OfflineStartsNothingAndChangesNothing) {
    // One full run comes first, so that both finished flags are set and r0 is stored. An offline
    // start that reset anything before its network check would then show up below.
    presenter->generateAgain(0);
    view->adFinished();
    presenter->handleGenerateResult(presenter->jobs.back(), Strings{"r0"}, "uploads/a.webp", "a beach", 0,
                                    std::nullopt);
    ASSERT_TRUE(presenter->adFinished() && presenter->generateFinished());
    const auto job = presenter->currentJob();
    view->calls.clear();

    testing::setReachable(false);
    EXPECT_FALSE(presenter->startGenerate());
    presenter->generateAgain(0);
    presenter->retry();
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(view->calls.empty()) << "no waiting page";
    // The one hook line belongs to the online run; neither generateAgain nor retry may add
    // another.
    EXPECT_EQ(presenter->hooks, Strings{"generate a beach @0"}) << "no request";
    EXPECT_TRUE(presenter->adFinished());
    EXPECT_TRUE(presenter->generateFinished());
    EXPECT_EQ(presenter->currentJob(), job);
    EXPECT_EQ(presenter->imageURLs(), Strings{"r0"});
}

TEST_F(GenerateResultPresentTest, ConfiguresTheScreen) {
    struct Case {
        int width;
        int height;
        std::optional<std::string> prompt;
        Strings calls;
    };
    // The ratio is width by height, so 300 by 200 gives 1.5. A side of 0 gives 1, which avoids a
    // ratio of 0 and a division by zero. An empty prompt and a missing one both show the default
    // text, and tile 0 starts out selected.
    const std::vector<Case> cases{
        {300, 200, "a beach", {"promptText a beach", "aspect 1.500000", "reload u0,u1 @0", "editingShown"}},
        {0, 200, "", {"promptText default", "aspect 1.000000", "reload u0,u1 @0", "editingShown"}},
        {300, 0, std::nullopt, {"promptText default", "aspect 1.000000", "reload u0,u1 @0", "editingShown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto made = std::make_shared<RecordingResultPresent>(image(c.width, c.height), std::nullopt, c.prompt,
                                                             Strings{"u0", "u1"});
        view->calls.clear();
        made->setView(view);
        EXPECT_EQ(view->calls, c.calls);
    }
    auto locked =
        std::make_shared<RecordingResultPresent>(image(10, 10), std::nullopt, std::nullopt, Strings{});
    // This has to come before setView, which passes the editing state on to the screen as its last
    // step.
    locked->setCanEditPrompt(false);
    view->calls.clear();
    locked->setView(view);
    EXPECT_EQ(view->calls.back(), "editingHidden");
}

TEST_F(GenerateResultPresentTest, SelectsOnlyLoadedTilesAndReloadsFailedOnes) {
    struct Case {
        std::optional<ResultImageStatus> status;
        bool selects;
        Strings hooks;
    };
    // A tile with no known status can be selected like a loaded one. A failed tile is refused, but
    // the tap asks for that tile again, hence "reload 3"; a loading tile is refused and nothing is
    // asked.
    const std::vector<Case> cases{
        {ResultImageStatus::loading, false, {}},
        {ResultImageStatus::failed, false, {"reload 3"}},
        {ResultImageStatus::succeeded, true, {}},
        {std::nullopt, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? std::string(photos::rawValue(*c.status)) : "none");
        // The same presenter serves all cases, so the reload noted for the failed tile must not
        // reach the next one.
        presenter->hooks.clear();
        EXPECT_EQ(presenter->shouldSelectResult(3, c.status), c.selects);
        EXPECT_EQ(presenter->hooks, c.hooks);
    }
}

TEST_F(GenerateResultPresentTest, ReplacesAddressesOnlyInsideTheList) {
    // The list holds two addresses, so index 1 is replaced while 2 and -1 are ignored.
    presenter->replaceImageURL("x", 1);
    presenter->replaceImageURL("y", 2);
    presenter->replaceImageURL("z", -1);
    EXPECT_EQ(presenter->imageURLs(), (Strings{"u0", "x"}));

    // The item changes places with the first one and the rest do not shift: a, b, c with index 2
    // gives c, b, a and not c, a, b. An index past the end leaves the list as it was, and a
    // missing list stays missing.
    EXPECT_EQ(AIGenerateResultPresent::moveItemToFront(Strings{"a", "b", "c"}, 2), (Strings{"c", "b", "a"}));
    EXPECT_EQ(AIGenerateResultPresent::moveItemToFront(Strings{"a", "b"}, 2), (Strings{"a", "b"}));
    EXPECT_EQ(AIGenerateResultPresent::moveItemToFront(Strings{"a", "b"}, 0), (Strings{"a", "b"}));
    EXPECT_EQ(AIGenerateResultPresent::moveItemToFront(std::nullopt, 1), std::nullopt);
}

TEST_F(GenerateResultPresentTest, PromptUpdatesAndCompareDriveTheScreen) {
    presenter->updatePrompt("");
    EXPECT_EQ(view->calls, (Strings{"promptText default", "promptHidden"}));
    // The default text goes to the screen alone; the stored prompt stays empty.
    EXPECT_EQ(presenter->prompt(), "");
    view->calls.clear();
    presenter->updatePrompt("sunset");
    EXPECT_EQ(view->calls, (Strings{"promptText sunset", "promptShown"}));
    view->calls.clear();

    presenter->compareBegan();
    presenter->compareEnded();
    // While comparing, touches are off and the prompt is hidden; the end undoes each step in the
    // order it was made.
    EXPECT_EQ(view->calls, (Strings{"touchOff", "originalShown", "promptHidden", "touchOn", "originalHidden",
                                    "promptShown"}));
    view->calls.clear();

    presenter->updateOriginalImage(image(100, 400), "uploads/b.webp");
    presenter->updateOriginalImage(image(0, 400), std::nullopt);
    // The first image gives 100 / 400 = 0.25. The second has no width, so the image is passed on
    // without a new ratio, unlike in setView, where the ratio becomes 1.
    EXPECT_EQ(view->calls, (Strings{"originalImage", "aspect 0.250000", "originalImage"}));
    // The path is replaced even by a missing one, so the old path cannot stay with a new image.
    EXPECT_EQ(presenter->originalImagePath(), std::nullopt);
}

} // namespace
} // namespace ai
