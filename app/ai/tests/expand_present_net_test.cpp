/*
 * Runs the expand presenter against a fake server and a view that records what it is told, so a
 * test can compare requests, uploads and screen calls. A test scripts the server's answer, starts
 * an expand, waits until finishProcessing has been recorded, then checks the call order and the
 * step history. The fixture adds the original picture as step 0 before each test, so successful
 * results start at step 1. One test replaces the service with a scripted client to hand over a
 * path the server helper doesn't produce. Waiting is done by turning the run loop, since the work
 * finishes asynchronously.
 */
#include "support/ProgramConfig.h"

#include <ai/expand/AIExpandPresent.h>
#include <ai/expand/AIExpandView.h>

#include <aiservices/AIExpandService.h>

#include <FakeAIServer.h>
#include <RecordingAIExpandService.h>

#include <foundation/LanguageUtil.h>

#include <net/CloudStorage.h>
#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using Server = aiservices::testsupport::FakeAIServer;
using aiservices::AIExpandService;

// What the presenter asked of its screen, in order.
class RecordingExpandView : public AIExpandView {
public:
    // Fields stand in the parameter order of showStep, because the record is filled by position.
    struct Shown {
        std::shared_ptr<gfx::Image> result;
        bool nsfw{false};
        std::shared_ptr<gfx::Image> input;
        bool animated{false};
        gfx::Rect frame;
        gfx::Size canvasSize;
    };

    void showProcessing() override { calls.push_back("showProcessing"); }
    // Adds exactly one "failed" or "finished" entry to calls; finishedCount relies on these two
    // words to detect the end of a job.
    void finishProcessing(bool failed, const std::optional<foundation::KOServicesError>& error) override {
        calls.push_back(failed ? "failed" : "finished");
        errors.push_back(error);
    }
    void showStep(std::shared_ptr<gfx::Image> result, bool nsfw, std::shared_ptr<gfx::Image> input,
                  bool animated, gfx::Rect frame, gfx::Size canvasSize) override {
        calls.push_back("showStep");
        shown.push_back({std::move(result), nsfw, std::move(input), animated, frame, canvasSize});
    }
    void shakeExpandButton() override { calls.push_back("shake"); }
    void openSavePage(std::shared_ptr<gfx::Image> image) override {
        calls.push_back("save");
        saved = std::move(image);
    }

    std::vector<std::string> calls;
    // The error of each finishProcessing, in order.
    std::vector<std::optional<foundation::KOServicesError>> errors;
    std::vector<Shown> shown;
    // Keeps the last image handed to openSavePage and stays null until a save goes through.
    std::shared_ptr<gfx::Image> saved;
};

class ExpandPresentTest : public testkit::ScreenTest {
protected:
    // The view is attached before the original step is added, and that step must exist before any
    // expand, because the history checks count it as step 0.
    void SetUp() override {
        testing::programReachability();
        present(ui::make<ui::ViewController>());
        presenter = makePresenter();
        view = std::make_shared<RecordingExpandView>();
        presenter->view = view;
        // As large as the default canvas of expandAndWait, and a different width from the
        // 810-pixel results, so the tests can tell the two apart by size.
        original = solid(390, 520, 200, 10, 10);
        presenter->addOriginalStep(original);
    }

    // The order matters: the network is switched back on for later tests, then the presenter goes,
    // then the server is released, and finally the loop runs until the shared HTTP client is idle.
    // A request left running would otherwise reach into the next test.
    void TearDown() override {
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
        presenter.reset();
        server.release();
        runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; });
    }

    // Points the real service at the fake server. The configuration takes the address of storage,
    // a fixture member, so a presenter made here must not outlive the fixture.
    std::shared_ptr<AIExpandPresent> makePresenter() {
        aiservices::KOServices::Configuration configuration;
        configuration.host = server.baseURL();
        configuration.translationURL = server.translationBaseURL();
        configuration.secrets = {secrets.suffix, secrets.key, secrets.iv};
        configuration.appVersion = "1.0";
        // Shorter than the 20 seconds the waits allow, so a request that times out can still end
        // its job within the wait.
        configuration.requestTimeoutSeconds = 5;
        configuration.reachability = reachability;
        configuration.storage = &storage;
        return std::make_shared<AIExpandPresent>(std::make_shared<AIExpandService>(configuration));
    }

    static std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue) {
        std::vector<std::uint8_t> pixels;
        // Four bytes per pixel, with alpha at 255 for an opaque picture.
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {red, green, blue, 255});
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
    }
    // Gives an empty string when encoding fails.
    static std::string png(const gfx::Image& image) {
        auto bytes = gfx::ImageEncoder::png(image);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }
    // The server answers the next expand with `path` and publishes a result there.
    void scriptResult(const std::string& path, int width = 810, int height = 1080) {
        // The path is pasted into the JSON unescaped, so it must not contain quotes or
        // backslashes. The answer names the image by its path, and publish puts the file under the
        // same path, so both must match.
        server.script(AIExpandService::kFunctionName,
                      {200, R"({"status":"200","data":{"image_url":")" + path + R"(","task_id":"T"}})"});
        server.publish(path, png(*solid(width, height, 10, 200, 10)));
    }
    // Expands and waits until the screen heard the job's end.
    void expandAndWait(gfx::Rect frame = {20, 40, 350, 263}, gfx::Size canvas = {390, 520}) {
        // Counted before the expand starts, so the end of an earlier job can't satisfy the wait.
        auto ends = finishedCount();
        presenter->expand(original, frame, canvas);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(runUntil([&] { return finishedCount() > ends; }, 20));
        // Two more turns let work queued behind the job's end run before the checks.
        runTurns(2);
    }
    std::size_t finishedCount() const {
        return std::count_if(view->calls.begin(), view->calls.end(),
                             [](const std::string& call) { return call == "finished" || call == "failed"; });
    }
    // The paths in step order, with "original" for step 0, which makes dropped or replaced steps
    // visible in one comparison.
    std::vector<std::string> resultPaths() const {
        std::vector<std::string> paths;
        for (const auto& step : presenter->history())
            paths.push_back(step.resultImagePath);
        return paths;
    }

    // Members are built in this order and destroyed in reverse: the server needs the secrets,
    // reachability needs its source, and storage needs the server's addresses. The presenter comes
    // after them and so goes before them.
    const Server::Secrets secrets{"test-origin-0017x", "TestTokenKey0016", "TestTokenIV00016"};
    Server server{secrets};
    std::shared_ptr<net::ManualReachabilitySource> source{
        std::make_shared<net::ManualReachabilitySource>(true)};
    std::shared_ptr<net::Reachability> reachability{std::make_shared<net::Reachability>(source)};
    net::CloudStorage storage{server.storageURL(), server.publicBaseURL(), net::HttpClient::shared()};
    std::shared_ptr<AIExpandPresent> presenter;
    std::shared_ptr<RecordingExpandView> view;
    std::shared_ptr<gfx::Image> original;
};

// The canvas height of 520 points becomes 1080 pixels, a factor of about 2.077, and fractions are
// cut off: 390 gives 810, x 20 gives 41.5 and so 41, y 40 gives 83, width 350 gives 726.9 and so
// 726, height 263 gives 546.
TEST_F(ExpandPresentTest, TheChosenFrameBecomesTheCanvasAndTheInputInPixels) {
    scriptResult("e/a.png");
    expandAndWait();
    auto requests = server.requests(AIExpandService::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("canvas_info"), "810,1080,41,83");
    auto uploads = server.uploadedObjects();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& body = uploads.begin()->second.body;
    // The upload is decoded to check its real pixel size, which must equal the frame's size on the
    // canvas.
    auto sent =
        gfx::ImageDecoder::decode(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent.value()->pixelWidth(), 726);
    EXPECT_EQ(sent.value()->pixelHeight(), 546);
    // The result is shown before the processing page is told to end.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"showProcessing", "showStep", "finished"}));
    ASSERT_EQ(view->shown.size(), 1u);
    EXPECT_TRUE(view->shown[0].animated);
    EXPECT_EQ(view->shown[0].frame, gfx::Rect(41, 83, 726, 546));
    EXPECT_EQ(view->shown[0].canvasSize, gfx::Size(810, 1080));
    EXPECT_EQ(view->shown[0].result->pixelWidth(), 810);
}

TEST_F(ExpandPresentTest, FramesOutsideTheCanvasAreClampedAndEmptyCanvasesSendNothing) {
    // An empty canvasInfo marks a case that must send nothing; its width and height are not looked
    // at.
    struct Case {
        const char* name;
        gfx::Rect frame;
        gfx::Size canvas;
        std::optional<std::string> canvasInfo;
        int width;
        int height;
    };
    // 300 × 400 points: s = 400 / 1080, canvas 810 × 1080.
    const Case cases[] = {
        {"past the right and bottom edges", {200, 300, 200, 200}, {300, 400}, "810,1080,540,810", 270, 270},
        {"left of and above the canvas", {-50, -20, 100, 100}, {300, 400}, "810,1080,0,0", 270, 270},
        {"a canvas of width 0", {0, 0, 10, 10}, {0, 400}, std::nullopt, 0, 0},
        {"a canvas that is not a number", {0, 0, 10, 10}, {std::nan(""), 400}, std::nullopt, 0, 0},
    };
    // Gives each round its own result path.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->calls.clear();
        // The server keeps its records from round to round, so the checks compare against counts
        // taken here.
        auto requestsBefore = server.requests(AIExpandService::kFunctionName).size();
        auto uploadsBefore = server.uploadRequests().size();
        if (c.canvasInfo) {
            scriptResult("e/clamp" + std::to_string(++round) + ".png");
            expandAndWait(c.frame, c.canvas);
            auto requests = server.requests(AIExpandService::kFunctionName);
            ASSERT_EQ(requests.size(), requestsBefore + 1);
            EXPECT_EQ(requests.back().field("canvas_info"), c.canvasInfo);
            auto objects = server.uploadedObjects();
            // Looks the upload up by the latest request, because the collection also holds the
            // objects of earlier rounds.
            const auto& body = objects.at(server.uploadRequests().back()).body;
            auto sent = gfx::ImageDecoder::decode(
                std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent.value()->pixelWidth(), c.width);
            EXPECT_EQ(sent.value()->pixelHeight(), c.height);
        } else {
            // Not expandAndWait, which would wait 20 seconds for an end that never comes.
            presenter->expand(original, c.frame, c.canvas);
            runTurns(3);
            EXPECT_TRUE(view->calls.empty());
            EXPECT_EQ(server.uploadRequests().size(), uploadsBefore);
            EXPECT_EQ(server.requests(AIExpandService::kFunctionName).size(), requestsBefore);
        }
    }
}

TEST_F(ExpandPresentTest, OfflineShowsTheToastAndNoProcessingPage) {
    // Lasts until TearDown makes the network reachable again.
    testing::setReachable(false);
    presenter->expand(original, {20, 40, 350, 263}, {390, 520});
    EXPECT_TRUE(ui::ProgressHUD::isVisible());
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    // Offline, a retry is as silent towards the view as an expand. Online with nothing to repeat
    // it reports "failed" instead.
    presenter->retry();
    runTurns(3);
    EXPECT_TRUE(view->calls.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(server.uploadRequests().empty());
}

TEST_F(ExpandPresentTest, StepsFormAHistoryWithUndoRedoAndANewBranch) {
    scriptResult("e/A.png");
    expandAndWait();
    // The answer has no field for the nsfw flag; apart from its path it has the same form as the
    // one for e/A.png.
    server.script(AIExpandService::kFunctionName,
                  {200, R"({"status":"200","data":{"image_url":"e/nsfw_B.png","task_id":"T"}})"});
    server.publish("e/nsfw_B.png", png(*solid(810, 1080, 1, 2, 3)));
    expandAndWait();
    EXPECT_EQ(resultPaths(), (std::vector<std::string>{"original", "e/A.png", "e/nsfw_B.png"}));
    EXPECT_EQ(presenter->stepIndex(), 2);
    EXPECT_TRUE(view->shown.back().nsfw);

    // Cleared so that entry 0 belongs to the undo and entry 1 to the redo. Both are recorded
    // before the call returns, as no turn of the loop runs in between.
    view->shown.clear();
    presenter->undo();
    presenter->redo();
    ASSERT_EQ(view->shown.size(), 2u);
    EXPECT_FALSE(view->shown[0].animated);
    EXPECT_FALSE(view->shown[0].nsfw);
    EXPECT_FALSE(view->shown[1].animated);
    // The flag travels with its step.
    EXPECT_TRUE(view->shown[1].nsfw);
    // A stray redo stays on the last step.
    presenter->redo();
    EXPECT_EQ(presenter->stepIndex(), 2);
    // Back at the start the screen's own picture shows, whether or not its work file is written yet.
    presenter->undo();
    // Two undos lead from step 2 to step 0. The comparison below is by pointer: the very image
    // object passed to addOriginalStep comes back, not a decoded copy.
    presenter->undo();
    ASSERT_EQ(presenter->stepIndex(), 0);
    EXPECT_EQ(view->shown.back().result, original);
    EXPECT_EQ(view->shown.back().input, original);
    presenter->redo();
    presenter->redo();

    // Stands on step 1 with e/nsfw_B.png still ahead. The new expand drops that step and puts
    // e/C.png in its place, so the index is 2 again.
    presenter->undo();
    scriptResult("e/C.png");
    expandAndWait();
    EXPECT_EQ(resultPaths(), (std::vector<std::string>{"original", "e/A.png", "e/C.png"}));
    EXPECT_EQ(presenter->stepIndex(), 2);
    EXPECT_FALSE(view->shown.back().nsfw);
}

TEST_F(ExpandPresentTest, SavingNeedsAnExpandedStepAndHandsOverTheCurrentOne) {
    // With only the original in the history, save() returns false, shakes the button and shows a
    // toast, and no save page opens.
    EXPECT_FALSE(presenter->save());
    EXPECT_EQ(view->calls, std::vector<std::string>{"shake"});
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(ui::ProgressHUD::isVisible() && hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("expand_save_empty"));
    EXPECT_FALSE(view->saved);

    scriptResult("e/A.png");
    expandAndWait();
    EXPECT_TRUE(presenter->save());
    ASSERT_TRUE(view->saved);
    EXPECT_EQ(view->saved->pixelWidth(), 810);

    // Back on step 0, saving still works, because the history now holds an expanded step. It hands
    // over the current step, here the 390 × 520 original.
    presenter->undo();
    EXPECT_TRUE(presenter->save());
    ASSERT_TRUE(view->saved);
    EXPECT_EQ(view->saved->pixelWidth(), 390);
    EXPECT_EQ(view->saved->pixelHeight(), 520);
}

TEST_F(ExpandPresentTest, FailuresEndTheProcessingPageOnce) {
    // Nothing was sent yet: a retry has nothing to repeat and must not leave the page loading.
    presenter->retry();
    EXPECT_EQ(view->calls, std::vector<std::string>{"failed"});

    view->calls.clear();
    // The HTTP status is 200 and only the status in the body reports the failure, so the job must
    // be judged by the body.
    server.script(AIExpandService::kFunctionName, {200, R"({"status":"500","data":{}})"});
    expandAndWait();
    // Extra turns give a second "failed" the chance to show up before the comparison.
    runTurns(3);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"showProcessing", "failed"}));
    EXPECT_EQ(presenter->history().size(), 1u);

    // The retry sends the stored request again, without a new upload.
    view->calls.clear();
    scriptResult("e/again.png");
    // Taken after the failed job, whose upload had already happened, so an equal count later
    // proves that the retry reused it.
    auto uploads = server.uploadRequests().size();
    presenter->retry();
    // Waiting for exactly 1 works because calls was cleared above.
    ASSERT_TRUE(runUntil([&] { return finishedCount() == 1; }, 20));
    runTurns(2);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"showProcessing", "showStep", "finished"}));
    EXPECT_EQ(server.uploadRequests().size(), uploads);
    EXPECT_EQ(presenter->history().size(), 2u);
}

TEST_F(ExpandPresentTest, ServerNamesStayInsideTheirOwnWorkspace) {
    // A result path that would leave the workspace, as a scripted client hands it over.
    auto client = std::make_shared<aiservices::testsupport::RecordingAIExpandService>();
    // A second presenter that shares the recording view; the fixture's own one starts no job here,
    // so the recorded calls come from this one.
    auto guarded = std::make_shared<AIExpandPresent>(client);
    guarded->view = view;
    guarded->addOriginalStep(original);
    aiservices::AIExpandResult escaping;
    escaping.image = solid(20, 20, 1, 1, 1);
    escaping.resultImage = solid(40, 40, 2, 2, 2);
    escaping.imageName = "corvane_expand/upload/u.webp";
    // Both images are present, so the path is what makes the job fail. Taken from the workspace it
    // leads two folders up, and the checks below look one and two levels above.
    escaping.imagePath = "../../x.png";
    client->scriptResult(escaping);
    guarded->expand(original, {20, 40, 350, 263}, {390, 520});
    ASSERT_TRUE(runUntil([&] { return finishedCount() == 1; }, 20));
    runTurns(2);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"showProcessing", "failed"}));
    EXPECT_EQ(guarded->history().size(), 1u);
    // Copied, because the path is needed after the presenter is gone.
    const auto workspace = guarded->workspace();
    EXPECT_FALSE(std::filesystem::exists(workspace.parent_path() / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(workspace.parent_path().parent_path() / "x.png"));

    // Two presenters, two folders; a presenter that goes takes its folder along.
    ASSERT_TRUE(runUntil([&] { return guarded->pendingWrites() == 0 && presenter->pendingWrites() == 0; }));
    EXPECT_NE(guarded->workspace(), presenter->workspace());
    // The original is written in the background, so this holds only once pendingWrites has reached
    // 0.
    EXPECT_TRUE(std::filesystem::exists(guarded->workspace() / "original"));
    EXPECT_TRUE(std::filesystem::exists(presenter->workspace() / "original"));
    // Releases the test's only pointer to this presenter; its folder must vanish with it while the
    // other presenter's stays.
    guarded.reset();
    EXPECT_FALSE(std::filesystem::exists(workspace));
    EXPECT_TRUE(std::filesystem::exists(presenter->workspace()));
}

} // namespace
} // namespace ai
