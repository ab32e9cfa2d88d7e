/*
 * Drives the prompt presenter with no real page and no real generation. A recording view and a
 * recording subclass of the presenter write into one list of strings, so a test can check the
 * order of calls across both. A test makes the pair, calls generate or retry, plays the end of the
 * ad through the action the view was given, and hands in an outcome under the recorded job number.
 * Most logs are cleared just before the step under test, so that the comparison covers that step
 * alone.
 */
#include "support/ProgramConfig.h"

#include <ai/shared/AIGenerateProgressViewController.h>
#include <ai/shared/AIPromptEditPresent.h>
#include <ai/shared/AIPromptEditView.h>

#include <foundation/KOServicesError.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

// At namespace scope, so the temporary home is in place before the first test runs and stays until
// the program ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using foundation::KOServicesError;
using Strings = std::vector<std::string>;

// The page's calls and the presenter's hooks in one log, in order.
class RecordingPromptView : public AIPromptEditView {
public:
    explicit RecordingPromptView(Strings& log) : log(log) {}

    void setAspectRatio(double ratio) override { log.push_back("aspect " + std::to_string(ratio)); }
    void setOriginalImage(Image) override { log.push_back("originalImage"); }
    void setPrompt(std::optional<std::string> text) override {
        log.push_back("prompt " + text.value_or("<none>"));
    }
    void setGenerateEnabled(bool enabled) override { log.push_back(enabled ? "enabled" : "disabled"); }
    // Keeps both actions, so that a test can play the end of the ad or the user's cancel when it
    // chooses. Of the messages only their number is logged.
    void showProgress(Image, Strings messages, Action adFinished, Action cancel) override {
        log.push_back("showProgress " + std::to_string(messages.size()));
        this->adFinished = std::move(adFinished);
        this->cancel = std::move(cancel);
    }
    void hideProgress() override { log.push_back("hideProgress"); }
    void showError(const KOServicesError& error) override {
        log.push_back("error " + std::string(error.description()));
    }
    void showResult(Strings urls, std::string prompt, std::string path) override {
        log.push_back("result " + std::to_string(urls.size()) + " " + prompt + " " + path);
    }

    Strings& log;
    Action adFinished;
    Action cancel;
};

// Stands in for the features' presenters: a request or a repeat starts no work, it is only logged.
// The job number current at that moment is kept in jobs, and tests answer with jobs.back() as a
// service would for that request.
class RecordingPromptPresent : public AIPromptEditPresent {
public:
    // makeImage is static because it runs before this object exists. Virtual calls made inside the
    // base constructor do not reach the overrides here, so log is bound before they can use it.
    RecordingPromptPresent(Strings& log, std::optional<std::string> path, std::optional<std::string> prompt)
        : AIPromptEditPresent(makeImage(), std::move(path), std::move(prompt)), log(log) {}

    void requestGenerate(const std::string& prompt, const Image&,
                         const std::optional<std::string>& path) override {
        log.push_back("request " + prompt + " " + path.value_or("<none>"));
        jobs.push_back(currentJob());
    }
    void tryAgain() override {
        log.push_back("tryAgain");
        jobs.push_back(currentJob());
    }

    static Image makeImage() {
        // 40 by 20 pixels of four bytes each, 3200 in all; the aspect ratio 2.000000 in the
        // expected logs comes from this size.
        std::vector<std::uint8_t> pixels(40 * 20 * 4, 255);
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 40, 20, pixels, 0, true);
    }

    Strings& log;
    std::vector<Job> jobs;
    void cancel() override {
        // The base goes first, so whatever it does to the page is logged ahead of "cancelTask".
        AIPromptEditPresent::cancel();
        log.push_back("cancelTask");
    }
};

class PromptEditPresentTest : public testkit::ScreenTest {
protected:
    PromptEditPresentTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        testing::programReachability();
        present(ui::make<ui::ViewController>());
        make(std::nullopt, std::nullopt);
    }

    void TearDown() override {
        // The toast and the network state outlive a test, so both are put back for the next one.
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
    }

    void make(std::optional<std::string> path, std::optional<std::string> prompt) {
        // The log is emptied before setView, whose configuring calls are therefore its first
        // entries. Tests that do not want them clear it again. Presenter and view both refer to
        // the fixture's log, so one list serves each new pair.
        log.clear();
        presenter = std::make_shared<RecordingPromptPresent>(log, std::move(path), std::move(prompt));
        view = std::make_shared<RecordingPromptView>(log);
        presenter->setView(view);
    }

    bool toastShown() const {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud &&
               hud->status() == foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
    }

    Strings log;
    std::shared_ptr<RecordingPromptPresent> presenter;
    std::shared_ptr<RecordingPromptView> view;
};

TEST_F(PromptEditPresentTest, ConfiguresThePageFromTheSourceAndThePrompt) {
    struct Case {
        std::optional<std::string> prompt;
        Strings calls;
    };
    // No prompt means no prompt call at all, while an empty one is passed on; both leave the
    // button disabled. Only a prompt with text enables it.
    const std::vector<Case> cases{
        {std::nullopt, {"aspect 2.000000", "originalImage", "disabled"}},
        {"", {"aspect 2.000000", "originalImage", "prompt ", "disabled"}},
        {"a forest", {"aspect 2.000000", "originalImage", "prompt a forest", "enabled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt.value_or("<none>"));
        make(std::nullopt, c.prompt);
        EXPECT_EQ(log, c.calls);
    }
    EXPECT_EQ(presenter->loadingMessages(), AIGenerateProgressViewController::defaultMessages());
}

TEST_F(PromptEditPresentTest, SuccessNeedsAddressesAPromptAndAPath) {
    struct Case {
        const char* name;
        std::optional<Strings> urls;
        std::optional<std::string> path;
        std::optional<KOServicesError> error;
        Strings shown;
    };
    // An outcome without a path, or with an empty address list, becomes outputEmpty even though no
    // error was given. A given error is shown as itself. On failure the error comes before
    // hideProgress.
    const std::vector<Case> cases{
        {"all three",
         Strings{"r0", "r1"},
         "uploads/s.webp",
         std::nullopt,
         {"result 2 a lake uploads/s.webp"}},
        {"no path", Strings{"r0"}, std::nullopt, std::nullopt, {"error outputEmpty", "hideProgress"}},
        {"no addresses", Strings{}, "uploads/s.webp", std::nullopt, {"error outputEmpty", "hideProgress"}},
        {"an error",
         std::nullopt,
         "uploads/s.webp",
         KOServicesError::invalidToken(),
         {"error invalidToken", "hideProgress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(std::nullopt, std::nullopt);
        presenter->generate("a lake");
        view->adFinished();
        log.clear();
        presenter->handleGenerateResult(presenter->jobs.back(), c.urls, c.path, c.error);
        EXPECT_EQ(log, c.shown);
    }
}

TEST_F(PromptEditPresentTest, AFailureAfterAnEarlierJobsAddressesIsNotShownAsSuccess) {
    make(std::nullopt, std::nullopt);
    presenter->generate("a lake");
    view->adFinished();
    // The first job brings an address but no path, so it fails. The second brings a path but no
    // address: were "r0" still held, it would join that path and the stored prompt to make a full
    // success, and the timeout would be lost.
    presenter->handleGenerateResult(presenter->jobs.back(), Strings{"r0"}, std::nullopt, std::nullopt);
    presenter->retry();
    view->adFinished();
    log.clear();
    presenter->handleGenerateResult(presenter->jobs.back(), std::nullopt, "uploads/s.webp",
                                    KOServicesError::timeout(KOServicesError::Timeout::download));
    EXPECT_EQ(log, (Strings{"error download timeout", "hideProgress"}));
}

TEST_F(PromptEditPresentTest, OfflineGenerateStoresThePromptAndOnlyShowsTheToast) {
    make("uploads/s.webp", "old");
    log.clear();
    testing::setReachable(false);
    presenter->generate("new prompt");
    EXPECT_TRUE(toastShown());
    EXPECT_EQ(presenter->prompts(), "new prompt");
    // The prompt is stored, but no waiting page and no request follow. The job number below stays
    // 0 after the retry too, so neither call started a job.
    EXPECT_TRUE(log.empty());
    presenter->retry();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(presenter->currentJob(), 0u);
}

TEST_F(PromptEditPresentTest, GenerateWithoutAPromptDoesNothing) {
    presenter->generate(std::nullopt);
    // Only the configuring calls from SetUp are in the log, so generate added nothing.
    EXPECT_EQ(log, (Strings{"aspect 2.000000", "originalImage", "disabled"}));
}

TEST_F(PromptEditPresentTest, RetryShowsTheWaitingPageAgainThenRepeatsTheRequest) {
    make("uploads/s.webp", "a lake");
    presenter->generate("a lake");
    view->adFinished();
    presenter->handleGenerateResult(presenter->jobs.back(), std::nullopt, "uploads/s.webp",
                                    KOServicesError::serviceError());
    log.clear();
    presenter->retry();
    EXPECT_EQ(log, (Strings{"showProgress 3", "tryAgain"}));
    EXPECT_FALSE(presenter->generateFinished());
    EXPECT_FALSE(presenter->generateError());
    view->adFinished();
    presenter->handleGenerateResult(presenter->jobs.back(), Strings{"r0"}, "uploads/s.webp", std::nullopt);
    EXPECT_EQ(log.back(), "result 1 a lake uploads/s.webp");
}

TEST_F(PromptEditPresentTest, OutcomesAfterACancelShowNothing) {
    struct Case {
        const char* name;
        std::optional<Strings> urls;
        std::optional<KOServicesError> error;
    };
    const std::vector<Case> cases{
        {"a late cancel", std::nullopt, KOServicesError::cancel()},
        {"a late success", Strings{"r0"}, std::nullopt},
        {"a late failure", std::nullopt, KOServicesError::serviceError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make("uploads/s.webp", std::nullopt);
        presenter->generate("a lake");
        view->adFinished();
        log.clear();
        view->cancel();
        EXPECT_EQ(log, (Strings{"hideProgress", "cancelTask"}));
        // The outcome still carries the number of the cancelled job. The log must stay as the
        // cancel left it, and even the late success must leave no addresses stored.
        presenter->handleGenerateResult(presenter->jobs.back(), c.urls, "uploads/s.webp", c.error);
        EXPECT_EQ(log, (Strings{"hideProgress", "cancelTask"}));
        EXPECT_TRUE(presenter->imageURLs().empty());
    }
}

} // namespace
} // namespace ai
