/*
 * Drives the background prompt presenter with no real page behind it: a recording view writes down
 * what it is asked to show, and a recording service returns a scripted outcome or holds the job
 * until the test completes it. A test builds the presenter with make, calls generate, retry or
 * cancel, and turns the main run loop until the expected records are there. The last test puts the
 * real service in front of the fixture's scripted server instead, to check that the upload is
 * reused and that the prompt reaches neither log nor analytics.
 */
#include "support/AIScreenTest.h"
#include "support/ProgramConfig.h"

#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/shared/AIPromptEditView.h>

#include <aiservices/AIBackgroundServices.h>

#include <RecordingAIBackgroundServices.h>

#include <foundation/AIBGPV.h>
#include <foundation/KOServicesError.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

using aiservices::AIBackgroundServices;
using aiservices::testsupport::GenerationOutcome;
using aiservices::testsupport::RecordingAIBackgroundServices;
using foundation::KOServicesError;
using Strings = std::vector<std::string>;

// What the presenter asked of its page.
class RecordingPromptView : public AIPromptEditView {
public:
    void setPrompt(std::optional<std::string>) override {}
    void setGenerateEnabled(bool) override {}
    void showProgress(Image, Strings, Action adFinished, Action) override {
        // Recorded before adFinished runs, so whatever the presenter does in direct answer lands
        // after this entry.
        calls.push_back("showProgress");
        // The waiting page reports its ad stage as soon as it is up.
        adFinished();
    }
    void hideProgress() override { calls.push_back("hideProgress"); }
    void showError(const KOServicesError& error) override {
        calls.push_back("error " + std::string(error.description()));
    }
    void showResult(Strings urls, std::string prompt, std::string path) override {
        // Count, prompt and path go into one string, so a single comparison covers all three: four
        // urls for "sea" with "up/s.webp" give "result 4 sea up/s.webp". The size is read before
        // the move below empties the vector.
        calls.push_back("result " + std::to_string(urls.size()) + " " + prompt + " " + path);
        results.push_back(std::move(urls));
    }

    Strings calls;
    std::vector<Strings> results;
};

// Tests must call make before they touch the presenter; SetUp leaves it null, since each test
// picks its own service.
class BackgroundPromptPresentTest : public testing::AIScreenTest {
protected:
    void SetUp() override {
        AIScreenTest::SetUp();
        testing::programReachability();
        testing::setReachable(true);
        foundation::AIBGPV::resetPageViews();
        present(ui::make<ui::ViewController>());
    }

    void TearDown() override {
        // The presenter goes first, while what the base fixture set up for it still stands.
        presenter.reset();
        AIScreenTest::TearDown();
        testing::setReachable(true);
    }

    // A null path stands for a first generation, a set one for a composition that already has a
    // stored path. Calling make again replaces the presenter but keeps the view and its records.
    // The ratio is fixed at "3:4", which the first test expects back.
    void make(std::shared_ptr<AIBackgroundServices> service, std::optional<std::string> path = std::nullopt) {
        presenter = std::make_shared<AIBackgroundPromptEditPresent>("3:4", std::move(service), composition,
                                                                    path, std::nullopt);
        // The fixture holds its own reference to the view, so the records can still be read after
        // the presenter is gone.
        presenter->setView(view);
    }

    std::shared_ptr<RecordingAIBackgroundServices> fake{std::make_shared<RecordingAIBackgroundServices>()};
    std::shared_ptr<gfx::Image> composition{solid(40, 30, 10, 200, 30, 255)};
    std::shared_ptr<RecordingPromptView> view{std::make_shared<RecordingPromptView>()};
    std::shared_ptr<AIBackgroundPromptEditPresent> presenter;
};

TEST_F(BackgroundPromptPresentTest, GenerateSendsThePromptImageRatioPathAndFour) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
    };
    for (const auto& c :
         {Case{"first generation", std::nullopt}, Case{"from the result page", "up/s.webp"}}) {
        SCOPED_TRACE(c.name);
        // A new service for each case starts with an empty call list, so the size of 1 below
        // counts this case alone.
        fake = std::make_shared<RecordingAIBackgroundServices>();
        make(fake, c.path);
        presenter->generate("sea");
        const auto calls = fake->generateCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].prompt, "sea");
        // Compares the pointers: the service must get the very image the presenter was built with,
        // not an equal copy.
        EXPECT_EQ(calls[0].image, composition);
        EXPECT_EQ(calls[0].ratio, "3:4");
        EXPECT_EQ(calls[0].imageName, c.path);
        EXPECT_EQ(calls[0].count, 4);
    }
    EXPECT_TRUE(presenter->isAIBackground());
    EXPECT_EQ(presenter->defaultPrompt(), foundation::LanguageUtil::stringWithKey("hint_edit_bg_prompt"));
}

TEST_F(BackgroundPromptPresentTest, OutcomesReachThePageAndALateOneAfterCancelShowsNothing) {
    make(fake);
    // This one outcome serves the "sea" job. The later "lake" job finds nothing scripted and stays
    // pending until completePending.
    fake->scriptResult(GenerationOutcome::success(Strings{"r0", "r1", "r2", "r3"}, "up/s.webp"));
    presenter->generate("sea");
    ASSERT_TRUE(runUntil([&] { return !view->results.empty(); }));
    EXPECT_EQ(view->calls, (Strings{"showProgress", "result 4 sea up/s.webp"}));

    // Cancelled: the server task is revoked, nothing is hidden (the page took itself away), and the
    // job's success arriving later shows nothing.
    view->calls.clear();
    presenter->generate("lake");
    presenter->cancel();
    EXPECT_EQ(fake->revokeCalls(), std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_EQ(view->calls, Strings{"showProgress"});
    // The returned true proves a job was still waiting; without it the check for silence would
    // hold for no reason.
    ASSERT_TRUE(fake->completePending(GenerationOutcome::success(Strings{"late"}, "up/s.webp")));
    // Runs whatever the completion posted to the main queue, so a wrongly shown result would be
    // recorded before the next check.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(view->calls, Strings{"showProgress"});
    EXPECT_EQ(view->results.size(), 1u);
}

TEST_F(BackgroundPromptPresentTest, ACompletionAfterThePresenterIsGoneChangesNothing) {
    make(fake);
    presenter->generate("sea");
    // The job is still pending when the fixture lets go, so a strong reference in its completion
    // would keep this pointer from expiring.
    std::weak_ptr<AIBackgroundPromptEditPresent> weak = presenter;
    presenter.reset();
    ASSERT_TRUE(weak.expired()) << "the service's completion does not keep the presenter";
    ASSERT_TRUE(fake->completePending(GenerationOutcome::success(Strings{"r0"}, "up/s.webp")));
    core::RunLoop::main().drainMain();
    EXPECT_EQ(view->calls, Strings{"showProgress"});
}

TEST_F(BackgroundPromptPresentTest, RetryRunsTheServiceAgainInTryAgainModeAsANewTask) {
    make(fake);
    fake->scriptResult(GenerationOutcome::failure(KOServicesError::serviceError(), "up/s.webp"));
    presenter->generate("sea");
    // Waits for three calls and not just for the error, because the progress is hidden after the
    // error is shown.
    ASSERT_TRUE(runUntil([&] { return view->calls.size() >= 3; }));
    EXPECT_EQ(view->calls, (Strings{"showProgress", "error serviceError", "hideProgress"}));

    // Two tries, each a new task of the service's; the first one's outcome is no longer wanted.
    presenter->retry();
    ASSERT_TRUE(runUntil([&] { return fake->startCalls().size() == 1; }));
    presenter->retry();
    ASSERT_TRUE(runUntil([&] { return fake->startCalls().size() == 2; }));
    EXPECT_EQ(fake->startCalls(), (std::vector<bool>{true, true}));
    EXPECT_EQ(fake->generateCalls().size(), 1u) << "not through generate";
    // Pending jobs complete oldest first: "first" answers the first retry, which the second has
    // replaced, and the next outcome answers the second.
    ASSERT_TRUE(fake->completePending(GenerationOutcome::success(Strings{"first"}, "up/s.webp")));
    ASSERT_TRUE(fake->completePending(GenerationOutcome::success(Strings{"r0", "r1"}, "up/s.webp")));
    ASSERT_TRUE(runUntil([&] { return !view->results.empty(); }));
    core::RunLoop::main().drainMain();
    // One entry only: had the replaced try been shown, "first" would stand before it.
    EXPECT_EQ(view->results, std::vector<Strings>{(Strings{"r0", "r1"})});
    EXPECT_EQ(view->calls.back(), "result 2 sea up/s.webp");
}

TEST_F(BackgroundPromptPresentTest, ThePageViewIsThePromptPage) {
    make(fake);
    presenter->logPageEvent();
    presenter->logGenerateEvent();
    EXPECT_EQ(contents("AI_BGPV"), Strings{"PromptPage"});
}

TEST_F(BackgroundPromptPresentTest, AgainstTheServerTheSecondGenerationReusesTheUpload) {
    const std::string prompt = "a quiet harbour at dawn";
    // Two replies for the same function, used in turn: the first generation gets one picture, the
    // second four.
    server.script(AIBackgroundServices::kFunctionName,
                  {200, reply(R"({"image_url":["bg/1.png"],"task_id":"T-1"})")});
    server.script(
        AIBackgroundServices::kFunctionName,
        {200, reply(R"({"image_url":["bg/1.png","bg/2.png","bg/3.png","bg/4.png"],"task_id":"T-2"})")});
    for (const char* path : {"bg/1.png", "bg/2.png", "bg/3.png", "bg/4.png"})
        publishImage(path, *solid(4, 4, 1, 2, 3));
    // Opened before the first request, so that the log covers both generations.
    ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
    make(makeService<AIBackgroundServices>());

    presenter->generate(prompt);
    ASSERT_TRUE(runUntil([&] { return view->results.size() == 1; }, 30));
    ASSERT_EQ(server.uploadRequests().size(), 1u) << "the composition goes up once";
    const auto uploaded = server.uploadRequests()[0];
    // The presenter now holds the path the server stored, which is what lets the next generation
    // skip the upload.
    EXPECT_EQ(presenter->originalImagePath(), uploaded);

    // This prompt contains "harbour" as well, so a search for that one word covers both
    // generations.
    presenter->generate(prompt + " in winter");
    ASSERT_TRUE(runUntil([&] { return view->results.size() == 2; }, 30));
    EXPECT_EQ(server.uploadRequests().size(), 1u) << "the second reuses the stored path";
    EXPECT_EQ(view->results[1].size(), 4u);
    EXPECT_EQ(view->calls.back(), "result 4 " + prompt + " in winter " + uploaded);
    const auto posts = server.requests(AIBackgroundServices::kFunctionName);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].field("image_name"), uploaded);

    // Neither the log nor the analytics hold the prompt.
    for (const auto& event : analytics.events()) {
        for (const auto& [key, value] : event.parameters) {
            if (value.asString()) {
                EXPECT_EQ(value.asString()->find("harbour"), std::string::npos) << event.name << " " << key;
            }
        }
    }
    // Closed before it is read, so that the text is complete.
    core::Logger::closeLogFile();
    const std::string text = home.read("APP.log").value_or("");
    // Shows that the file really holds the requests; an empty log would pass the check after it.
    EXPECT_NE(text.find("ko/ai_bg/predict/"), std::string::npos) << "the requests were logged";
    EXPECT_EQ(text.find("harbour"), std::string::npos);
}

} // namespace
} // namespace ai
