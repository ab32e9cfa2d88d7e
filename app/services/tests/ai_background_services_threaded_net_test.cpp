/*
 * Drives the AI background client against a scripted server, a hand-moved clock and recorded
 * analytics. Each test scripts replies and publishes files first, starts a job through generate or
 * tryAgain, then pumps the main run loop until the job's record holds an outcome. It then compares
 * that outcome with the requests the server saw, the events logged and the state left in the
 * client. Server requests add up over a whole test, while analytics.take() discards earlier
 * events, so expected request counts include earlier jobs and expected event lists cover only what
 * followed the last take.
 */
#include "support/GenerationTest.h"

#include <aiservices/AIBackgroundServices.h>

#include <RecordingAIBackgroundServices.h>

#include <set>

namespace aiservices {
namespace {

using Background = AIBackgroundServices;
using testsupport::GenerationOutcome;
using Form = std::map<std::string, std::string>;

class AIBackgroundServicesTest : public GenerationTest {
protected:
    // Starts a job and returns at once; the record fills in later, so callers must wait with
    // untilGenerated before reading it. The count is fixed at 4, which the recording fake's test
    // checks.
    std::shared_ptr<GenerationRecord> generate(Background& client, std::string prompt,
                                               std::shared_ptr<gfx::Image> image,
                                               std::optional<std::string> ratio = std::nullopt,
                                               std::optional<std::string> imageName = std::nullopt) {
        auto record = newGeneration();
        client.generate(std::move(prompt), std::move(image), std::move(ratio), std::move(imageName), 4,
                        completion(record));
        return record;
    }
    // A try again as the pages start it: the job on the stored fields, in a task of its own.
    std::shared_ptr<GenerationRecord> tryAgain(const std::shared_ptr<Background>& client) {
        auto record = newGeneration();
        // The task captures the shared pointer, so the client stays alive until the task has run
        // even if the test lets go of it.
        client->launchJob([client, complete = completion(record)] { client->start(true, complete); });
        return record;
    }
    // Counts since the start of the test. analytics.take() does not reset it.
    std::size_t translations() const { return server.requests(kTranslationPath).size(); }
};

TEST_F(AIBackgroundServicesTest, AGenerationRevokesTheStoredTaskThenUploadsTranslatesAndPosts) {
    // The first generation leaves its task id behind: its reply named no results.
    server.script(Background::kFunctionName, {200, results("[]", "T-old")});
    auto client = makeService<Background>();
    auto first = generate(*client, kPrompt, solid(8, 6, 1, 2, 3), "1:1");
    ASSERT_TRUE(untilGenerated(*first));
    // An empty list fails the job with outputEmpty, but the task id in the same reply stays
    // stored. That id is what the next generation has to revoke.
    EXPECT_EQ(first->last().error, KOServicesError::outputEmpty());
    EXPECT_EQ(contents("AI_BG_Fail"), std::vector<std::string>{"DownloadError"});
    EXPECT_EQ(client->taskID(), "T-old");

    // An English prompt comes back from the translation unchanged and is still sent as translated.
    analytics.take();
    server.script(kTranslationPath, translation(kPrompt));
    server.script(Background::kFunctionName,
                  held(R"({"image_url":["bg/1.png","bg/2.png"],"task_id":"T-new"})"));
    server.publish("bg/1.png", png(*solid(5, 3, 9, 9, 9)));
    auto source = solid(8, 6, 4, 5, 6);
    auto done = generate(*client, kPrompt, source, "3:4");
    // The clock may move only once the request is held at the server. Then the 12.7 s fall inside
    // the timed wait and land in the 10-20s bucket checked below.
    ASSERT_TRUE(untilHeld());
    clock->advance(12.7);
    server.release();
    ASSERT_TRUE(untilGenerated(*done));
    // The job's completion does not tell whether the revoke request has arrived, so it is awaited
    // on its own.
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] { return server.requests(Background::kRevokePath).size() == 1; }, 20));
    EXPECT_EQ(server.requests(Background::kRevokePath)[0].form, (Form{{"task_id", "T-old"}}));

    const auto outcome = done->last();
    EXPECT_EQ(done->callCount(), 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_FALSE(outcome.error);
    // The one result that is there comes first, with its image.
    EXPECT_EQ(outcome.urlStrings, (std::vector<std::string>{address("bg/1.png"), address("bg/2.png")}));
    // Only bg/1.png was published, as a 5 by 3 picture, so a width of 5 shows which download
    // became the image. bg/2.png is still listed among the addresses.
    ASSERT_TRUE(outcome.image);
    EXPECT_EQ(outcome.image->pixelWidth(), 5);
    auto uploads = server.uploadRequests();
    // Index 0 belongs to the first generation and index 1 to the second, since neither was given a
    // storage path.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].rfind("corvane_aibg/upload/", 0), 0u) << uploads[1];
    EXPECT_TRUE(uploads[1].ends_with(".webp"));
    EXPECT_EQ(server.uploadedObjects().at(uploads[1]).contentType, "image/webp");
    EXPECT_EQ(outcome.imageName, uploads[1]);
    auto posts = server.requests(Background::kFunctionName);
    ASSERT_EQ(posts.size(), 2u);
    // Comparing the whole form also fails on an extra field, not just on a wrong or absent one.
    EXPECT_EQ(posts[1].form, (Form{{"image_name", uploads[1]}, {"prompt", kPrompt}, {"is_translate", "1"}}));
    // One translation per generation: the same prompt is translated again although the client
    // already handled it.
    EXPECT_EQ(translations(), 2u);
    EXPECT_EQ(contents("AI_BGProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
    EXPECT_EQ(contents("Translate_Performance"), std::vector<std::string>{"Google_Success"});
    EXPECT_EQ(contents("FinishFeature_AIBGRatio"), std::vector<std::string>{"3:4"});
    EXPECT_EQ(contents("AIBG_LoadTime"), std::vector<std::string>{"10-20s"});
    EXPECT_TRUE(contents("AI_BG_Fail").empty());
    // Success clears the stored task id, so a later generation has nothing to revoke.
    EXPECT_FALSE(client->taskID());
    EXPECT_EQ(client->translatedPrompt(), kPrompt);
}

TEST_F(AIBackgroundServicesTest, AGivenStoragePathIsKeptAndEachNewPromptIsTranslated) {
    const std::string given = "corvane_aibg/upload/2024-01-01/given.webp";
    const std::string secondPrompt = "eine Katze am Meer";
    forbid(secondPrompt);
    // The first translation fails: the typed prompt goes out without the flag and the job goes on.
    server.script(kTranslationPath, {500, "busy"});
    server.script(Background::kFunctionName, {200, results(R"(["bg/a.png"])")});
    // Replies for one path are used in the order they were scripted: bg/a.png answers the first
    // generation and bg/b.png the second.
    server.script(Background::kFunctionName, {200, results(R"(["bg/b.png"])")});
    server.publish("bg/a.png", pngOf(1, 1, 1));
    server.publish("bg/b.png", pngOf(2, 2, 2));
    auto client = makeService<Background>();
    auto first = generate(*client, kPrompt, solid(8, 6, 1, 2, 3), std::nullopt, given);
    ASSERT_TRUE(untilGenerated(*first));
    EXPECT_FALSE(first->last().error);
    EXPECT_EQ(first->last().imageName, given);
    EXPECT_EQ(contents("Translate_Performance"), std::vector<std::string>{"Google_Fail"});
    // The first call passes no ratio, so no ratio event is logged. The list at the end of the test
    // therefore holds just 16:9 from the second call.
    EXPECT_TRUE(contents("FinishFeature_AIBGRatio").empty());
    // Not a try again: the wait is timed although nothing was uploaded.
    EXPECT_EQ(contents("AIBG_LoadTime"), std::vector<std::string>{"<10s"});

    auto second = generate(*client, secondPrompt, solid(8, 6, 1, 2, 3), "16:9", given);
    ASSERT_TRUE(untilGenerated(*second));
    EXPECT_FALSE(second->last().error);
    EXPECT_EQ(second->last().urlStrings, std::vector<std::string>{address("bg/b.png")});

    // With a storage path given, both jobs skip the upload, and the process events are absent too.
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_TRUE(contents("AI_BGProcess").empty());
    auto asked = server.requests(kTranslationPath);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].field("q"), secondPrompt);
    auto posts = server.requests(Background::kFunctionName);
    ASSERT_EQ(posts.size(), 2u);
    // The failed translation shows here as the typed prompt with no is_translate field, rather
    // than a field set to 0.
    EXPECT_EQ(posts[0].form, (Form{{"image_name", given}, {"prompt", kPrompt}}));
    // No reply was scripted for the second translation, so the server's standard answer, the text
    // "translated", takes the prompt's place.
    EXPECT_EQ(posts[1].form, (Form{{"image_name", given}, {"prompt", "translated"}, {"is_translate", "1"}}));
    EXPECT_EQ(contents("FinishFeature_AIBGRatio"), std::vector<std::string>{"16:9"});
}

TEST_F(AIBackgroundServicesTest, RepliesWithoutUsableResults) {
    struct Case {
        const char* name;
        std::string data;
        KOServicesError error;
        const char* failure;
        // What imagePaths() holds after the failure: nothing when the list could not be read, an
        // empty list when it was empty, and the paths when only the task id is absent.
        std::optional<std::vector<std::string>> storedPaths;
    };
    const Case cases[] = {
        {"one text", R"({"image_url":"bg/x.png","task_id":"T"})", KOServicesError::invalidJSON(), "JsonError",
         std::nullopt},
        {"a list with a number", R"({"image_url":["bg/x.png",3],"task_id":"T"})",
         KOServicesError::invalidJSON(), "JsonError", std::nullopt},
        {"an empty list", R"({"image_url":[],"task_id":"T"})", KOServicesError::outputEmpty(),
         "DownloadError", std::vector<std::string>{}},
        {"no task id", R"({"image_url":["bg/x.png"]})", KOServicesError::serviceError(), "ServerError",
         std::vector<std::string>{"bg/x.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's events, so the one-entry failure list below belongs to this
        // case alone.
        analytics.take();
        server.script(Background::kFunctionName, {200, reply(c.data)});
        // A new client for each case keeps stored paths and task ids from leaking into the next
        // one.
        auto client = makeService<Background>();
        auto done = generate(*client, kPrompt, solid(4, 4, 1, 2, 3), "1:1", "given.webp");
        ASSERT_TRUE(untilGenerated(*done));
        EXPECT_EQ(done->last().error, c.error);
        EXPECT_FALSE(done->last().urlStrings);
        EXPECT_FALSE(done->last().image);
        // The storage path is delivered with a failure as well, not only with a success.
        EXPECT_EQ(done->last().imageName, "given.webp");
        EXPECT_EQ(contents("AI_BG_Fail"), std::vector<std::string>{c.failure});
        EXPECT_EQ(client->imagePaths(), c.storedPaths);
    }
    // None of the four replies gets as far as a download, not even the last one, whose path was
    // readable.
    EXPECT_TRUE(server.downloadRequests().empty());
}

TEST_F(AIBackgroundServicesTest, ATryAgainAfterTheWaitRanOutOnlyWaitsAgain) {
    server.script(Background::kFunctionName, {200, results(R"(["bg/late.png"])", "T-5")});
    auto client = makeService<Background>();
    auto first = generate(*client, kPrompt, solid(8, 6, 1, 2, 3), "9:16");
    // 120 s of polls 3 s apart: 41 polls, the last with nothing left of the budget.
    for (std::size_t poll = 1; poll <= 40; ++poll) {
        // Both waits are needed before the clock moves: the poll must have reached the server and
        // the job must be sleeping. Moving time earlier could leave the next sleep starting late
        // and break the count of polls.
        ASSERT_TRUE(untilDownloads(poll));
        ASSERT_TRUE(untilWaiting(*client));
        clock->advance(3);
    }
    ASSERT_TRUE(untilGenerated(*first));
    EXPECT_EQ(first->last().error, KOServicesError::timeout(KOServicesError::Timeout::download));
    // Forty steps of 3 s use up the 120 s, and the poll after the last step is the 41st.
    EXPECT_EQ(server.downloadCount("bg/late.png"), 41u);
    EXPECT_EQ(contents("AI_BG_Fail"), std::vector<std::string>{"DownloadError"});
    EXPECT_EQ(client->taskID(), "T-5");

    analytics.take();
    auto logStart = logSize();
    // The file appears only after the timeout, so the first attempt could not have found it.
    server.publish("bg/late.png", pngOf(7, 7, 7));
    auto again = tryAgain(client);
    ASSERT_TRUE(untilGenerated(*again));
    EXPECT_FALSE(again->last().error);
    EXPECT_EQ(again->last().urlStrings, std::vector<std::string>{address("bg/late.png")});
    // These three totals cover both attempts, so staying at 1 proves that the second one did not
    // upload, translate or post.
    EXPECT_EQ(server.uploadRequests().size(), 1u);
    EXPECT_EQ(translations(), 1u);
    EXPECT_EQ(server.requests(Background::kFunctionName).size(), 1u);
    // The try again gets the full 120 s back, not the zero seconds the first attempt ended with.
    // Reading from logStart leaves out the first attempt's line.
    EXPECT_EQ(debugLines("left wait time interval", logStart),
              std::vector<std::string>{"left wait time interval 120.0s"});
    EXPECT_TRUE(contents("AIBG_LoadTime").empty());
    EXPECT_TRUE(contents("AI_BGProcess").empty());
    EXPECT_TRUE(contents("Translate_Performance").empty());
    // tryAgain passes no ratio, so 9:16 comes from the fields stored by the first call.
    EXPECT_EQ(contents("FinishFeature_AIBGRatio"), std::vector<std::string>{"9:16"});
    EXPECT_FALSE(client->taskID());
}

TEST_F(AIBackgroundServicesTest, RevokingDuringTheTranslationSendsNoRequest) {
    server.script(kTranslationPath, translation("held", true));
    auto client = makeService<Background>();
    auto done = generate(*client, kPrompt, solid(8, 6, 1, 2, 3), "1:1");
    ASSERT_TRUE(untilHeld());
    // No id is passed and none is stored yet, because the generation request was never posted. The
    // revoke thus only ends the running job.
    client->revokeTask(std::nullopt, nullptr);
    ASSERT_TRUE(untilGenerated(*done));
    EXPECT_EQ(done->last().error, KOServicesError::cancel());
    // The held translation is let go after the job has ended, and the loop is drained, to show
    // that the late reply neither completes the job twice nor starts the request.
    server.release();
    core::RunLoop::main().drainMain();
    EXPECT_EQ(done->callCount(), 1);
    EXPECT_TRUE(server.requests(Background::kFunctionName).empty());
    EXPECT_TRUE(server.requests(Background::kRevokePath).empty());
    EXPECT_TRUE(contents("AI_BG_Fail").empty());
    // The translation ended by the revoke counts as failed; the job stops before the request.
    EXPECT_EQ(contents("Translate_Performance"), std::vector<std::string>{"Google_Fail"});
}

TEST_F(AIBackgroundServicesTest, TheRecordingFakeStoresInputsAndCompletesAsScripted) {
    auto fake = std::make_shared<testsupport::RecordingAIBackgroundServices>();
    auto image = solid(2, 2, 1, 1, 1);
    // This result is used up by the generate call. The try again below finds no script and stays
    // pending until completePending.
    fake->scriptResult(GenerationOutcome::success(std::vector<std::string>{"u/1.png"}, "given.webp", image));
    auto generated = generate(*fake, kPrompt, image, "1:1", "given.webp");
    ASSERT_TRUE(untilGenerated(*generated));
    EXPECT_TRUE(generated->onMainThread);
    EXPECT_EQ(generated->last().urlStrings, std::vector<std::string>{"u/1.png"});
    EXPECT_EQ(generated->last().image, image);
    EXPECT_EQ(fake->prompt(), kPrompt);
    EXPECT_EQ(fake->imageName(), "given.webp");

    auto again = tryAgain(fake);
    // The start runs in a task of its own, so the test waits until the fake has noted it before
    // checking that nothing was completed.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return fake->startCalls().size() == 1; }, 20));
    core::RunLoop::main().drainMain();
    EXPECT_EQ(again->callCount(), 0);
    EXPECT_TRUE(
        fake->completePending(GenerationOutcome::failure(KOServicesError::outputEmpty(), "given.webp")));
    ASSERT_TRUE(untilGenerated(*again));
    EXPECT_TRUE(again->onMainThread);
    EXPECT_EQ(again->last().error, KOServicesError::outputEmpty());
    // The pending completion was used by the call above, so a second attempt finds none and
    // returns false.
    EXPECT_FALSE(fake->completePending({}));

    fake->revokeTask(std::nullopt, nullptr);
    auto calls = fake->generateCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].prompt, kPrompt);
    EXPECT_EQ(calls[0].ratio, "1:1");
    EXPECT_EQ(calls[0].count, 4);
    // Only the try again counts as a start; the generate call is recorded separately.
    EXPECT_EQ(fake->startCalls(), std::vector<bool>{true});
    EXPECT_EQ(fake->revokeCalls(), std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace aiservices
