/*
 * Tests the presenter behind the prompt edit page, with a scripted services client on one side and
 * a recording page on the other. A test builds the presenter through make(), scripts an outcome,
 * calls the presenter, settles the queued work and reports the page's ad as finished, then
 * compares the recorded page calls and client requests. The last test puts the real view
 * controller in place of the recorder. The shared teardown searches analytics and the log for the
 * word "portrait", which the prompts used here contain, so a new prompt needs that word to be
 * covered by the check.
 */
#include "support/AvatarResultFakes.h"
#include "support/AvatarScreenTest.h"

#include <avatar/AIAvatarPromptEditPresent.h>
#include <avatar/AIAvatarResultPresent.h>

#include <ai/AIAvatarGenerateButton.h>
#include <ai/shared/AIPromptEditViewController.h>

#include <ui/Button.h>

#include <net/ImageLoader.h>

#include <core/Logger.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avatar {
namespace {

using aiservices::testsupport::GenerationOutcome;
using aiservices::testsupport::RecordingAIAvatarServices;
using foundation::KOServicesError;
using testing::CountingAvatarServices;
using testing::RecordingPromptPage;
using testing::Strings;

class AvatarPromptEditPresentTest : public testing::AvatarScreenTest {
protected:
    void SetUp() override {
        AvatarScreenTest::SetUp();
        // The log goes to a file in the test's own home before any presenter exists, so teardown
        // can read back what the whole test logged.
        ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
    }

    // The order matters: the presenter goes first, settling lets its remaining work finish and
    // log, and only then are events and log searched. The base teardown comes last because the
    // inherited home and analytics are still in use until then.
    void TearDown() override {
        presenter.reset();
        settle();
        for (const auto& event : analytics.events()) {
            for (const auto& [key, value] : event.parameters) {
                // Parameters that hold no string have no text to search and are skipped.
                if (value.asString()) {
                    EXPECT_EQ(value.asString()->find("portrait"), std::string::npos)
                        << event.name << " " << key;
                }
            }
        }
        // Closed before it is read, so that the search sees the finished file.
        core::Logger::closeLogFile();
        EXPECT_EQ(home.read("APP.log").value_or("").find("portrait"), std::string::npos);
        AvatarScreenTest::TearDown();
    }

    // Each call replaces the client, so request counts start at zero in every pass of a loop,
    // while the page is reused. The fixed arguments (style "a1", ratio code 6, the watercolour
    // prompt) are the values the tests later look for in the requests.
    std::shared_ptr<AIAvatarPromptEditPresent> make(std::optional<std::string> path,
                                                    bool isHairStyle = false) {
        client = std::make_shared<CountingAvatarServices>();
        auto made =
            std::make_shared<AIAvatarPromptEditPresent>(photo, std::move(path), "a watercolour portrait",
                                                        AvatarGender::male, "a1", isHairStyle, 6, client);
        made->setView(page);
        // Drops whatever was recorded while the view was attached, so that whole call lists can be
        // compared afterwards.
        page->calls.clear();
        return made;
    }

    std::shared_ptr<gfx::Image> photo{testing::solid(300, 400, 10, 20, 30)};
    std::shared_ptr<RecordingPromptPage> page{std::make_shared<RecordingPromptPage>()};
    std::shared_ptr<CountingAvatarServices> client;
    std::shared_ptr<AIAvatarPromptEditPresent> presenter;
};

TEST_F(AvatarPromptEditPresentTest, EveryGenerationSendsTheJobsStyleWhateverThePrompt) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        bool isHairStyle;
    };
    const std::vector<Case> cases{
        {"an uploaded photo goes by its path", "uploads/source.webp", false},
        {"a first upload, hairstyle job", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter = make(c.path, c.isHairStyle);
        // Two generations are started without any outcome in between; both must reach the client,
        // each with its own prompt.
        presenter->generate("a pencil portrait");
        presenter->generate("an oil portrait at dusk");
        const auto requests = client->requestCalls();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].prompt, "a pencil portrait");
        EXPECT_EQ(requests[1].prompt, "an oil portrait at dusk");
        for (const auto& request : requests) {
            EXPECT_EQ(request.photo.image, photo);
            EXPECT_EQ(request.photo.imageName, c.path);
            // A photo without an upload path counts as a first upload: std::nullopt expects
            // isFirst to be true, "uploads/source.webp" expects false.
            EXPECT_EQ(request.isFirst, !c.path);
            EXPECT_EQ(request.count, 4);
            EXPECT_EQ(request.avatarID, "a1");
            EXPECT_EQ(request.ratioIndex, 6);
            EXPECT_EQ(request.isHairStyle, c.isHairStyle);
        }
        // The expected texts are taken from the result presenter, which ties the two pages to one
        // set of waiting messages.
        EXPECT_EQ(page->messages, AIAvatarResultPresent::avatarLoadingMessages());
    }
}

// The outcome carries two URLs but a single image. That image is cached under the first URL only,
// so e0 is found in the cache and e1 is not.
TEST_F(AvatarPromptEditPresentTest, ASuccessIsCachedAndHandedToThePage) {
    presenter = make(std::nullopt);
    client->scriptResult(
        GenerationOutcome::success(Strings{"https://cdn.example/e0.png", "https://cdn.example/e1.png"},
                                   "uploads/fresh.webp", testing::solid(4, 4, 1, 1, 1)));
    presenter->generate("a clay portrait");
    settle();
    page->adFinished();
    EXPECT_EQ(page->calls.back(),
              "result https://cdn.example/e0.png,https://cdn.example/e1.png uploads/fresh.webp");
    EXPECT_TRUE(net::ImageLoader::shared().cachedImage("https://cdn.example/e0.png"));
    EXPECT_FALSE(net::ImageLoader::shared().cachedImage("https://cdn.example/e1.png"));
}

TEST_F(AvatarPromptEditPresentTest, TryAgainRepeatsTheClientsStoredRequest) {
    presenter = make("uploads/source.webp");
    // The first job has to fail so that the client holds a request for the retry to repeat.
    client->scriptResult(GenerationOutcome::failure(KOServicesError::serviceError(), "uploads/source.webp"));
    presenter->generate("a mosaic portrait");
    settle();
    page->adFinished();
    client->scriptResult(
        GenerationOutcome::success(Strings{"https://cdn.example/t0.png"}, "uploads/source.webp"));
    presenter->retry();
    settle();
    const auto regenerates = client->regenerateCalls();
    ASSERT_EQ(regenerates.size(), 1u);
    // The retry goes out as a regenerate call marked with the prompt edit entry; an empty count
    // leaves the number of images to the stored request.
    EXPECT_EQ(regenerates[0].entry, RecordingAIAvatarServices::Entry::promptEdit);
    EXPECT_EQ(regenerates[0].count, std::nullopt);
    page->adFinished();
    EXPECT_EQ(page->calls.back(), "result https://cdn.example/t0.png uploads/source.webp");

    // A client that never ran has no inputs: the failure page.
    presenter = make("uploads/source.webp");
    presenter->retry();
    page->adFinished();
    EXPECT_EQ(page->calls,
              (Strings{"showProgress",
                       "error " + std::string(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source)
                                                  .description()),
                       "hideProgress"}));
}

TEST_F(AvatarPromptEditPresentTest, CancelHidesTheProgressThenRevokes) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "with a job" : "without a job");
        presenter = make("uploads/source.webp");
        if (running)
            presenter->generate("a neon portrait");
        // No test path reaches 99 revokes, so if the hide hook never ran, the comparison with 0
        // below would fail.
        std::size_t revokesAtHide = 99;
        // Reads the revoke count at the very moment the page hides. Zero there and one after
        // cancel() proves the order of the two steps.
        page->onHideProgress = [&] { revokesAtHide = client->revokeCalls().size(); };
        page->calls.clear();
        presenter->cancel();
        // The hook captures locals of this pass by reference and must be gone before they are.
        page->onHideProgress = nullptr;
        EXPECT_EQ(page->calls, Strings{"hideProgress"});
        EXPECT_EQ(revokesAtHide, 0u);
        // Exactly one revoke without an id goes out, whether or not a job was started.
        EXPECT_EQ(client->revokeCalls(), (std::vector<std::optional<std::string>>{std::nullopt}));
        if (running) {
            // The job's late outcome is not shown.
            ASSERT_TRUE(client->completePending(
                GenerationOutcome::success(Strings{"https://cdn.example/l0.png"}, "uploads/source.webp")));
            settle();
            page->adFinished();
            EXPECT_EQ(page->calls, Strings{"hideProgress"});
        }
    }
}

TEST_F(AvatarPromptEditPresentTest, LogsTheAvatarEventsAlsoForHairstyleJobs) {
    for (bool isHairStyle : {false, true}) {
        SCOPED_TRACE(isHairStyle ? "hairstyle" : "avatar");
        // Page view state is static and would carry over from the previous pass.
        foundation::AvatarPV::resetPageViews();
        presenter = make(std::nullopt, isHairStyle);
        analytics.take();
        presenter->logGenerateEvent();
        presenter->logPageEvent();
        // A hairstyle job logs the same two avatar events; the flag changes the request but not
        // the event family.
        EXPECT_EQ(contents("AvatarPV"), (Strings{"AvatarCreateMore", "PromptPage"}));
        EXPECT_TRUE(contents("HairPV").empty());
        EXPECT_EQ(presenter->gender(), AvatarGender::male);
        analytics.take();
    }
}

// The local page hides the fixture's recorder of the same name. The prompt is left untouched
// before the tap, so the request must carry the one given in make().
TEST_F(AvatarPromptEditPresentTest, ThePromptPageRunsItsGenerationsThroughThePresenter) {
    presenter = make("uploads/source.webp", true);
    root = ui::make<ui::ViewController>();
    present(root);
    auto page = ai::AIPromptEditViewController::make(presenter);
    Strings completed;
    // Folds the number of URLs and the upload path into one string, so four results are recorded
    // as "4 uploads/source.webp".
    page->complete = [&](Strings urls, std::string, std::string path) {
        completed.push_back(std::to_string(urls.size()) + " " + path);
    };
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    root->present(page, false);
    runTurns(2);
    EXPECT_EQ(contents("AvatarPV"), Strings{"PromptPage"});

    client->scriptResult(
        GenerationOutcome::success(Strings{"https://cdn.example/p0.png", "https://cdn.example/p1.png",
                                           "https://cdn.example/p2.png", "https://cdn.example/p3.png"},
                                   "uploads/source.webp", testing::solid(4, 4, 5, 5, 5)));
    tap(*page->generateButton->generateButton);
    EXPECT_EQ(contents("AvatarPV"), (Strings{"PromptPage", "AvatarCreateMore"}));
    ASSERT_TRUE(page->loadingVC());
    const auto requests = client->requestCalls();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].prompt, "a watercolour portrait");
    EXPECT_TRUE(requests[0].isHairStyle);
    // Nothing here reports an ad as finished by hand; the loop runs until the real page completes
    // by itself.
    EXPECT_TRUE(runUntil([&] { return !completed.empty(); }, 30));
    EXPECT_EQ(completed, Strings{"4 uploads/source.webp"});
    // The callback refers to the local list of completions, so it is removed before the test
    // returns.
    page->complete = nullptr;
    page.reset();
}

} // namespace
} // namespace avatar
