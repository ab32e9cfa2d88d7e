/*
 * Exercises the avatar client against a scripted server and a clock that the tests move by hand:
 * the form it sends, when it uploads, the events it tracks, and how jobs resume or give way to
 * newer ones. A test scripts replies and publishes result files before its request, then waits on
 * the returned record before checking it. analytics.take() empties the event log, so later checks
 * see only what came after it. The last test drives the recording fake instead of the real client.
 */
#include "support/GenerationTest.h"

#include <aiservices/AIAvatarServices.h>

#include <RecordingAIAvatarServices.h>

namespace aiservices {
namespace {

using Avatar = AIAvatarServices;
using testsupport::GenerationOutcome;
using Form = std::map<std::string, std::string>;

// One request's inputs.
struct Ask {
    // The defaults let a test name only the inputs it is about. Designated initialisers must
    // follow this order of fields.
    std::int64_t ratio{1};
    std::int64_t count{4};
    bool isHairStyle{false};
    std::string avatarID{"style-7"};
    std::string prompt{GenerationTest::kPrompt};
    // Left empty, the photo is uploaded; a name given here takes the place of the upload.
    std::optional<std::string> imageName{};
};

class AIAvatarServicesTest : public GenerationTest {
protected:
    // Sends one request and returns the record that its completion fills. The outcome arrives
    // later, so callers wait with untilGenerated before reading last().
    std::shared_ptr<GenerationRecord> request(Avatar& client, std::shared_ptr<gfx::Image> photo,
                                              Ask ask = {}) {
        auto record = newGeneration();
        client.request({std::move(photo), ask.imageName}, ask.prompt, ask.ratio, ask.avatarID,
                       ask.isHairStyle, false, ask.count, completion(record));
        return record;
    }
    using Entry = void (Avatar::*)(std::optional<std::int64_t>, Avatar::Completion);
    // The three entries share one signature, so a test can loop over them and demand the same
    // behaviour of each.
    static constexpr Entry kEntries[] = {&Avatar::regenerateForResult, &Avatar::regenerateForPromptEdit,
                                         &Avatar::regenerateForProgress};
};

// The form carries the ratio as its plain index, while the events carry its name: index 2 is sent
// as "2" and tracked as "4:5". Index 12 has no name, so it is still sent but brings no ratio
// event. With isHairStyle set, the style and ratio events move to their hairstyle counterparts.
TEST_F(AIAvatarServicesTest, RatioCountAndStyleReachTheFormAndTheEvents) {
    struct Case {
        const char* name;
        Ask ask;
        // Holds just the fields that differ by case; the loop adds the rest once the upload name
        // is known.
        Form sent;
        std::vector<std::string> avatarEvents;
        std::vector<std::string> hairstyleEvents;
        std::vector<std::string> avatarRatio;
        std::vector<std::string> hairRatio;
    };
    const Case cases[] = {
        {"avatar 4:5", {.ratio = 2, .count = 3}, {{"ratio", "2"}, {"bs", "3"}}, {"style-7"}, {}, {"4:5"}, {}},
        {"hairstyle 4:5",
         {.ratio = 2, .isHairStyle = true, .avatarID = "hair-2"},
         {{"ratio", "2"}, {"bs", "4"}},
         {},
         {"hair-2"},
         {},
         {"4:5"}},
        {"an unknown ratio",
         {.ratio = 12, .count = 1},
         {{"ratio", "12"}, {"bs", "1"}},
         {"style-7"},
         {},
         {},
         {}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.take();
        // A new path for each round, av/1.png and so on, keeps an earlier round's result from
        // passing as this one's.
        const std::string path = "av/" + std::to_string(++round) + ".png";
        server.script(Avatar::kFunctionName, {200, results("[\"" + path + "\"]")});
        server.publish(path, pngOf(3, 3, 3));
        auto client = makeService<Avatar>();
        auto done = request(*client, solid(8, 8, 1, 2, 3), c.ask);
        ASSERT_TRUE(untilGenerated(*done));
        EXPECT_FALSE(done->last().error);
        EXPECT_TRUE(done->onMainThread);
        EXPECT_EQ(done->last().urlStrings, std::vector<std::string>{address(path)});
        EXPECT_TRUE(done->last().image);
        // The server's list grows over the rounds, so the last upload is the one made for this
        // case.
        auto uploads = server.uploadRequests();
        ASSERT_FALSE(uploads.empty());
        EXPECT_EQ(uploads.back().rfind("corvane_control/upload/", 0), 0u) << uploads.back();
        EXPECT_TRUE(uploads.back().ends_with(".webp"));
        EXPECT_EQ(server.uploadedObjects().at(uploads.back()).contentType, "image/webp");
        EXPECT_EQ(done->last().imageName, uploads.back());
        auto expected = c.sent;
        expected.insert({{"image_name", uploads.back()},
                         {"avatar_id", c.ask.avatarID},
                         {"prompt", "translated"},
                         {"is_translate", "1"}});
        // Comparing the whole form also catches a field that should not have been sent.
        EXPECT_EQ(server.requests(Avatar::kFunctionName).back().form, expected);
        EXPECT_EQ(contents("AvatarProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
        EXPECT_EQ(contents("FinishFeature_Avatar"), c.avatarEvents);
        EXPECT_EQ(contents("FinishFeature_Hairstyle"), c.hairstyleEvents);
        EXPECT_EQ(contents("FinishFeature_AvatarRatio"), c.avatarRatio);
        EXPECT_EQ(contents("FinishFeature_HairRatio"), c.hairRatio);
        EXPECT_FALSE(client->taskID());
    }
}

// An upload is reused by the identity of the photo object, not by its pixels. Of the four
// requests, the first uploads, the second reuses that upload, the third uploads an equal photo
// held in another object, and the fourth brings its own name. The count of uploads therefore goes
// 1, 1, 2, 2.
TEST_F(AIAvatarServicesTest, TheSamePhotoObjectOrAGivenNameIsNotUploadedAgain) {
    // One reply for each of the four requests below; all name the same file, so it is published
    // once.
    for (int i = 0; i < 4; ++i)
        server.script(Avatar::kFunctionName, {200, results(R"(["av/p.png"])")});
    server.publish("av/p.png", pngOf(3, 3, 3));
    auto client = makeService<Avatar>();
    auto photo = solid(8, 8, 1, 2, 3);
    ASSERT_TRUE(untilGenerated(*request(*client, photo)));
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);

    analytics.take();
    // The changed ratio shows that a new generation with other settings still reuses the upload.
    auto same = request(*client, photo, {.ratio = 5});
    ASSERT_TRUE(untilGenerated(*same));
    EXPECT_FALSE(same->last().error);
    EXPECT_EQ(server.uploadRequests().size(), 1u);
    EXPECT_EQ(server.requests(Avatar::kFunctionName).back().field("image_name"), uploads[0]);
    // The process events accompany an upload, so a request that reuses one tracks none of them,
    // not even "Download".
    EXPECT_TRUE(contents("AvatarProcess").empty());

    // Equal pixels in another object are another photo.
    auto other = request(*client, solid(8, 8, 1, 2, 3));
    ASSERT_TRUE(untilGenerated(*other));
    EXPECT_EQ(server.uploadRequests().size(), 2u);
    // One sequence only: the request that reused the upload added nothing since the log was
    // emptied.
    EXPECT_EQ(contents("AvatarProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));

    analytics.take();
    auto named = request(*client, solid(8, 8, 1, 2, 3), {.imageName = "corvane_control/upload/known.webp"});
    ASSERT_TRUE(untilGenerated(*named));
    EXPECT_EQ(server.uploadRequests().size(), 2u);
    EXPECT_EQ(server.requests(Avatar::kFunctionName).back().field("image_name"),
              "corvane_control/upload/known.webp");
    EXPECT_EQ(named->last().imageName, "corvane_control/upload/known.webp");
    EXPECT_TRUE(contents("AvatarProcess").empty());
}

// is_translate is sent only when the translation differs from the prompt. An answer that cannot be
// read as a translation does not fail the job: the original prompt is sent, without the flag and
// without a success event.
TEST_F(AIAvatarServicesTest, TheTranslationIsFlaggedOnlyWhenItDiffers) {
    struct Case {
        const char* name;
        testsupport::FakeAIServer::Reply translation;
        std::string sent;
        // Empty means that the field must be absent from the form, not sent as "0".
        std::optional<std::string> flag;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"unchanged", translation(kPrompt), kPrompt, std::nullopt, {"Google_Success"}},
        {"translated", translation("a red fox"), "a red fox", "1", {"Google_Success"}},
        {"an answer of another shape", {200, "{}"}, kPrompt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.take();
        server.script(kTranslationPath, c.translation);
        server.script(Avatar::kFunctionName, {200, results(R"(["av/t.png"])")});
        server.publish("av/t.png", pngOf(3, 3, 3));
        auto client = makeService<Avatar>();
        // The given name avoids an upload, which plays no part in this test.
        auto done = request(*client, solid(8, 8, 1, 2, 3), {.imageName = "known.webp"});
        ASSERT_TRUE(untilGenerated(*done));
        EXPECT_FALSE(done->last().error);
        const auto sent = server.requests(Avatar::kFunctionName).back();
        EXPECT_EQ(sent.field("prompt"), c.sent);
        EXPECT_EQ(sent.field("is_translate"), c.flag);
        EXPECT_EQ(contents("Translate_Performance"), c.events);
    }
}

// A first result with "Nsfw" in its path adds an "NSFW" event after the style's, yet the request
// still succeeds. The load time is sorted into ranges: 12.7 seconds falls in "10-20s", and exactly
// 60 already counts as ">60s".
TEST_F(AIAvatarServicesTest, UnsafeFirstResultsAndTheLoadTime) {
    struct Case {
        std::string path;
        double seconds;
        std::vector<std::string> avatarEvents;
        const char* bucket;
    };
    const Case cases[] = {
        {"a/Nsfw_1.png", 12.7, {"style-7", "NSFW"}, "10-20s"},
        {"a/plain_1.png", 60, {"style-7"}, ">60s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        analytics.take();
        // The reply is held back, so the job stays in its request while the clock is moved.
        server.script(Avatar::kFunctionName,
                      held(R"({"image_url":[")" + c.path + R"(","a/2.png"],"task_id":"T"})"));
        server.publish(c.path, pngOf(3, 3, 3));
        server.publish("a/2.png", pngOf(4, 4, 4));
        auto client = makeService<Avatar>();
        auto done = request(*client, solid(8, 8, 1, 2, 3), {.imageName = "known.webp"});
        // The clock may move only once the request has reached the server; moved sooner, the time
        // might pass before the job starts measuring.
        ASSERT_TRUE(untilHeld());
        clock->advance(c.seconds);
        server.release();
        ASSERT_TRUE(untilGenerated(*done));
        EXPECT_FALSE(done->last().error);
        EXPECT_EQ(contents("FinishFeature_Avatar"), c.avatarEvents);
        EXPECT_EQ(contents("Avatar_LoadTime"), std::vector<std::string>{c.bucket});
    }
}

// Regenerating without stored inputs fails at once and starts nothing. After a finished job, it
// repeats only the download: the upload, translation and generation each remain at one request.
TEST_F(AIAvatarServicesTest, RegeneratingNeedsTheInputsAndResumesWhereTheLastJobStopped) {
    auto client = makeService<Avatar>();
    for (auto entry : kEntries) {
        auto missing = newGeneration();
        (client.get()->*entry)(std::nullopt, completion(missing));
        // At once, on the caller's thread.
        EXPECT_EQ(missing->callCount(), 1);
        EXPECT_EQ(missing->last().error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));
        EXPECT_FALSE(missing->last().imageName);
    }
    EXPECT_FALSE(client->task());
    // Gives any work wrongly queued for the main thread its chance to run before the server is
    // checked.
    core::RunLoop::main().drainMain();
    EXPECT_TRUE(server.requests().empty());

    server.script(Avatar::kFunctionName, {200, results(R"(["av/r.png"])", "T-3")});
    server.publish("av/r.png", pngOf(3, 3, 3));
    auto first = request(*client, solid(8, 8, 1, 2, 3));
    ASSERT_TRUE(untilGenerated(*first));
    ASSERT_FALSE(first->last().error);
    // Kept for the final comparison, which proves that regenerating uploaded nothing more.
    auto uploads = server.uploadRequests();
    for (auto entry : kEntries) {
        analytics.take();
        // The entry is called with a count of 2 where the first job had 4, and even so the
        // finished result is fetched again rather than generated anew.
        auto again = newGeneration();
        (client.get()->*entry)(2, completion(again));
        ASSERT_TRUE(untilGenerated(*again));
        EXPECT_FALSE(again->last().error);
        EXPECT_EQ(again->last().urlStrings, std::vector<std::string>{address("av/r.png")});
        EXPECT_EQ(again->last().imageName, uploads.back());
        EXPECT_TRUE(contents("AvatarProcess").empty());
        // The clock stands still in this test, so the measured time falls in the lowest range.
        EXPECT_EQ(contents("Avatar_LoadTime"), std::vector<std::string>{"<10s"});
    }
    // One download for the first request and one for each of the three entries.
    EXPECT_EQ(server.downloadCount("av/r.png"), 4u);
    EXPECT_EQ(server.requests(Avatar::kFunctionName).size(), 1u);
    EXPECT_EQ(server.requests(kTranslationPath).size(), 1u);
    EXPECT_EQ(server.uploadRequests(), uploads);
}

// A newer request ends the one still waiting for its result files. The old job completes once,
// with the cancel error and no failure event, and its task is revoked on the server, while the new
// job finishes normally.
TEST_F(AIAvatarServicesTest, ANewRequestEndsTheJobWaitingOnItsResults) {
    // This path is never published, so the old job cannot finish by itself and is still waiting
    // when the new request comes.
    server.script(Avatar::kFunctionName, {200, results(R"(["av/never.png"])", "T-old")});
    server.script(Avatar::kFunctionName, {200, results(R"(["av/new.png"])", "T-new")});
    server.publish("av/new.png", pngOf(3, 3, 3));
    auto client = makeService<Avatar>();
    auto photo = solid(8, 8, 1, 2, 3);
    auto old = request(*client, photo);
    // Both waits matter: the old job must have tried its download and settled into waiting, or the
    // new request would interrupt it at an earlier step.
    ASSERT_TRUE(untilDownloads(1));
    ASSERT_TRUE(untilWaiting(*client));
    auto fresh = request(*client, photo, {.count = 3});
    ASSERT_TRUE(untilGenerated(*fresh));
    ASSERT_TRUE(untilGenerated(*old));
    EXPECT_EQ(old->callCount(), 1);
    EXPECT_EQ(old->last().error, KOServicesError::cancel());
    EXPECT_FALSE(fresh->last().error);
    EXPECT_EQ(fresh->last().urlStrings, std::vector<std::string>{address("av/new.png")});
    EXPECT_TRUE(contents("Avatar_Fail").empty());
    // The revoke is a request of its own and may arrive after both completions, so the test waits
    // for it instead of checking at once.
    ASSERT_TRUE(
        core::RunLoop::main().runUntil([&] { return server.requests(Avatar::kRevokePath).size() == 1; }, 20));
    EXPECT_EQ(server.requests(Avatar::kRevokePath)[0].form, (Form{{"task_id", "T-old"}}));
    // The old wait is over for good: its clock time passing brings no second completion.
    clock->advance(10);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(old->callCount(), 1);
    EXPECT_EQ(fresh->callCount(), 1);
}

// Holds the fake to its own contract: missing inputs fail at once as with the real client, a
// scripted result completes the next request, a call without a script stays pending until it is
// completed by hand, and calls are recorded with their arguments.
TEST_F(AIAvatarServicesTest, TheRecordingFakeStoresInputsAndCompletesAsScripted) {
    auto fake = std::make_shared<testsupport::RecordingAIAvatarServices>();
    auto missing = newGeneration();
    fake->regenerateForProgress(std::nullopt, completion(missing));
    EXPECT_EQ(missing->callCount(), 1);
    EXPECT_EQ(missing->last().error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::source));

    auto photo = solid(2, 2, 1, 1, 1);
    // Serves one call only: the request below uses it up, which leaves the later
    // regenerateForResult pending.
    fake->scriptResult(GenerationOutcome::success(std::vector<std::string>{"u/1.png"}, "n.webp", photo));
    auto first = request(*fake, photo, {.ratio = 2, .count = 3});
    ASSERT_TRUE(untilGenerated(*first));
    EXPECT_TRUE(first->onMainThread);
    EXPECT_EQ(first->last().urlStrings, std::vector<std::string>{"u/1.png"});
    EXPECT_EQ(fake->prompt(), kPrompt);
    EXPECT_EQ(fake->ratioIndex(), 2);

    auto again = newGeneration();
    fake->regenerateForResult(5, completion(again));
    // Draining the main loop first makes the zero meaningful, since a completion already queued
    // would have run by then.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(again->callCount(), 0);
    EXPECT_TRUE(fake->completePending(GenerationOutcome::failure(KOServicesError::serviceError(), "n.webp")));
    ASSERT_TRUE(untilGenerated(*again));
    EXPECT_EQ(again->last().error, KOServicesError::serviceError());

    fake->scriptRevoke(false);
    std::optional<bool> answered;
    fake->revokeTask("T-9", [&](bool revoked) { answered = revoked; });
    // The answer comes through the main loop. The callback writes to a local by reference, so the
    // test must see it arrive before going on.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return answered.has_value(); }, 20));
    EXPECT_EQ(answered, false);
    auto requests = fake->requestCalls();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].photo.image, photo);
    EXPECT_EQ(requests[0].count, 3);
    using Entry = testsupport::RecordingAIAvatarServices::Entry;
    auto regenerates = fake->regenerateCalls();
    // The refused first call counts too: it is recorded as progress, ahead of the result call with
    // its count of 5.
    ASSERT_EQ(regenerates.size(), 2u);
    EXPECT_EQ(regenerates[0].entry, Entry::progress);
    EXPECT_EQ(regenerates[1].entry, Entry::result);
    EXPECT_EQ(regenerates[1].count, 5);
    EXPECT_EQ(fake->revokeCalls(), std::vector<std::optional<std::string>>{"T-9"});
    // Shows that the fake answers entirely by itself, without reaching the server.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace aiservices
