/*
 * Checks the AI expand client end to end: how the canvas geometry is written, when an image is
 * uploaded, posted or only downloaded, how results are flagged, and how a running job is revoked.
 * The fixture's helpers wrap each completion in a shared record, which the tests poll from the
 * main run loop until an answer arrives. The server, clock and analytics are scripted, so waits
 * pass only when a test moves the clock. The last test runs the same helpers against the recording
 * fake and expects no network traffic.
 */
#include "support/ServiceJobTest.h"

#include <aiservices/AIExpandService.h>

#include <RecordingAIExpandService.h>

#include <gfx/ImageEncoder.h>

#include <cmath>
#include <limits>

namespace aiservices {
namespace {

using Expand = AIExpandService;

// What an expand completion delivered.
struct ExpandRecord {
    // Guards the fields while a completion writes them. Tests read the fields without it, but only
    // after untilExpanded has seen the call through count().
    std::mutex mutex;
    int calls{0};
    // Starts true and turns false for good as soon as one call arrives off the main thread.
    bool onMainThread{true};
    // What the job painted, or why it failed (none for a failure of another kind).
    std::optional<AIExpandResult> result;
    // Also empty before any call, so an empty error proves success only together with a result or
    // a call count.
    std::optional<KOServicesError> error;
    int count() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Keeps every answer in order, so a test can tell a revoke that was never answered from one
// answered with false.
struct RevokeRecord {
    std::mutex mutex;
    std::vector<bool> answers;
    std::size_t count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
};

class AIExpandServiceTest : public ServiceJobTest {
protected:
    // The default geometry has fractions on purpose: 1536 by 1024.6 at 255.9, 0 has to be sent as
    // "1536,1024,255,0".
    std::shared_ptr<ExpandRecord> expand(Expand& client, std::shared_ptr<gfx::Image> image,
                                         std::optional<std::string> imageName = std::nullopt,
                                         bool isTryAgain = false, gfx::Size canvas = {1536.0, 1024.6},
                                         gfx::Point at = {255.9, 0}) {
        auto record = std::make_shared<ExpandRecord>();
        m_expandRecords.push_back(record);
        client.expand(std::move(image), std::move(imageName), isTryAgain, canvas, at,
                      [record](KOServicesOutcome<AIExpandResult> outcome) {
                          // The lambda owns a share of the record, so a completion arriving after
                          // the test body has returned still writes to live memory.
                          std::lock_guard lock(record->mutex);
                          ++record->calls;
                          record->onMainThread = record->onMainThread && core::RunLoop::isMainThread();
                          if (outcome) {
                              record->result = std::move(*outcome);
                              // Each branch clears the other field, so the record describes the
                              // latest call alone, while calls counts them all.
                              record->error.reset();
                          } else {
                              record->result.reset();
                              record->error = outcome.error();
                          }
                      });
        return record;
    }
    bool untilExpanded(ExpandRecord& record) {
        bool done = core::RunLoop::main().runUntil([&] { return record.count() >= 1; }, 20);
        // Runs what is still queued on the main loop, so that a wrong second completion shows up
        // in calls.
        core::RunLoop::main().drainMain();
        return done;
    }
    std::shared_ptr<RevokeRecord> revoke(Expand& client, std::optional<std::string> taskID = std::nullopt) {
        auto record = std::make_shared<RevokeRecord>();
        m_revokeRecords.push_back(record);
        client.revokeTask(std::move(taskID), [record](bool revoked) {
            std::lock_guard lock(record->mutex);
            record->answers.push_back(revoked);
        });
        return record;
    }
    // Builds the reply text by joining strings without escaping, so paths and ids must not contain
    // quotes or backslashes. For "e/a.png" the data is {"image_url":"e/a.png","task_id":"T-1"}.
    static std::string expandReply(const std::string& path, const std::string& taskID = "T-1") {
        return reply(R"({"image_url":")" + path + R"(","task_id":")" + taskID + R"("})");
    }

private:
    // The fixture holds every record until the test ends, along with the shares held by the
    // completions.
    std::vector<std::shared_ptr<ExpandRecord>> m_expandRecords;
    std::vector<std::shared_ptr<RevokeRecord>> m_revokeRecords;
};

TEST(AIExpandCanvasInfoTest, WholeNumbersTruncatedTowardZero) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        gfx::Size canvas;
        gfx::Point at;
        std::optional<std::string> expected;
    };
    // Fractions are cut, not rounded: 1023.99 gives 1023 and -3.7 gives -3, while -0.2 gives a
    // plain 0 without a sign. The large values mark the signed 64-bit range: 2^63 is one too high
    // and yields nothing, whereas -2^63 is the lowest value that fits. NaN and infinity yield
    // nothing either.
    const Case cases[] = {
        {{1536.0, 1024.6}, {255.9, 0.0}, "1536,1024,255,0"},
        {{2048, 2048}, {0, 512}, "2048,2048,0,512"},
        {{1023.99, 1023.99}, {0.5, 0.999}, "1023,1023,0,0"},
        {{100, 100}, {-3.7, -0.2}, "100,100,-3,0"},
        {{nan, 100}, {0, 0}, std::nullopt},
        {{100, 100}, {infinity, 0}, std::nullopt},
        {{1e300, 100}, {0, 0}, std::nullopt},
        {{9223372036854775808.0, 1}, {0, 0}, std::nullopt},
        {{1, 1}, {-9223372036854775808.0, 0}, "1,1,-9223372036854775808,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.value_or("none"));
        EXPECT_EQ(Expand::canvasInfo(c.canvas, c.at), c.expected);
    }
}

TEST_F(AIExpandServiceTest, AFreshExpandUploadsWebPAndTimesTheWait) {
    testsupport::FakeAIServer::Reply first{200, expandReply("e/result.png", "T-9")};
    // Holding the reply stops the job between upload and download, where the test can look at the
    // client and move the clock.
    first.hold = true;
    server.script(Expand::kFunctionName, first);
    server.publish("e/result.png", pngOf(3, 3, 3));
    auto client = makeService<Expand>();
    auto source = solid(10, 8, 50, 60, 70);
    auto done = expand(*client, source);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    // The id comes with the reply, so a job still waiting for that reply has none to revoke.
    EXPECT_EQ(client->taskID(), std::nullopt);
    // 12.7 s pass while the request is held, which puts the load time in the 10-20s bucket.
    clock->advance(12.7);
    server.release();
    ASSERT_TRUE(untilExpanded(*done));

    EXPECT_EQ(done->calls, 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_FALSE(done->error);
    ASSERT_TRUE(done->result);
    const auto& result = *done->result;
    EXPECT_TRUE(result.resultImage);
    // Compares pointers: the result carries the very image that was passed in, next to the
    // downloaded one in resultImage.
    EXPECT_EQ(result.image, source);
    EXPECT_EQ(result.imagePath, "e/result.png");
    EXPECT_FALSE(result.nsfw);
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].rfind("corvane_expand/upload/2024-01-01/", 0), 0u) << uploads[0];
    EXPECT_TRUE(uploads[0].ends_with(".webp"));
    EXPECT_EQ(server.uploadedObjects().at(uploads[0]).contentType, "image/webp");
    EXPECT_EQ(result.imageName, uploads[0]);
    auto requests = server.requests(Expand::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].form, (std::map<std::string, std::string>{{"image_name", uploads[0]},
                                                                    {"canvas_info", "1536,1024,255,0"}}));
    EXPECT_EQ(contents("AI_ExpandProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
    EXPECT_EQ(contents("AIExpand_LoadTime"), std::vector<std::string>{"10-20s"});
    EXPECT_TRUE(contents("AI_Expand_Fail").empty());
    // The reply stored T-9; finishing the job removes it again.
    EXPECT_FALSE(client->taskID());
}

TEST_F(AIExpandServiceTest, AGeometryThatCannotBeWrittenFailsBeforeAnythingIsSent) {
    auto client = makeService<Expand>();
    // One value is not a number and the other is finite but too large for a 64-bit integer. Both
    // make canvasInfo return nothing.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        SCOPED_TRACE(bad);
        analytics.take();
        auto done = expand(*client, solid(4, 4, 1, 2, 3), std::nullopt, false, {bad, 100}, {0, 0});
        ASSERT_TRUE(untilExpanded(*done));
        EXPECT_EQ(done->error, KOServicesError::inputEmpty(KOServicesError::InputEmpty::params));
        // The failure is logged as an upload error although no upload was tried, and the Start
        // event is absent as well.
        EXPECT_EQ(contents("AI_Expand_Fail"), std::vector<std::string>{"UploadError"});
        EXPECT_TRUE(contents("AI_ExpandProcess").empty());
    }
    // Checked after the loop, so it covers both bad values.
    EXPECT_TRUE(server.uploadRequests().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AIExpandServiceTest, AMissingTaskIdKeepsThePathAndATryAgainOnlyDownloadsIt) {
    server.script(Expand::kFunctionName, {200, reply(R"({"image_url":"e/later.png"})")});
    auto client = makeService<Expand>();
    auto first = expand(*client, solid(4, 4, 1, 2, 3));
    ASSERT_TRUE(untilExpanded(*first));
    EXPECT_EQ(first->error, KOServicesError::serviceError());
    EXPECT_FALSE(first->result);
    EXPECT_EQ(contents("AI_Expand_Fail"), std::vector<std::string>{"ServerError"});
    // The path is stored before the absent task id fails the job. This is what lets the try again
    // skip the upload and the post.
    EXPECT_EQ(client->imagePath(), "e/later.png");
    EXPECT_TRUE(server.downloadRequests().empty());

    // The try again, as the presenter makes it: the stored inputs, 31 attempts at most.
    analytics.take();
    // The first 30 requests for the file fail and the 31st succeeds, which is the last attempt the
    // client makes. One more failure would end the job without a result.
    server.publish("e/later.png", pngOf(2, 2, 2), "image/png", {30, 0});
    const auto downloads = server.downloadRequests().size();
    // The canvas and origin are optional in the client and are dereferenced here, which is valid
    // only because the first expand stored them.
    auto again = expand(*client, client->image(), client->imageName(), true, *client->canvasSize(),
                        *client->imageOriginalPoint());
    // Moves the clock through the waits between attempts. The number of downloads taken beforehand
    // lets it count only those of this job.
    passDownloadWaits(*client, Expand::kDownloadTries, downloads);
    ASSERT_TRUE(untilExpanded(*again));
    EXPECT_FALSE(again->error);
    ASSERT_TRUE(again->result);
    EXPECT_TRUE(again->result->resultImage);
    EXPECT_EQ(server.downloadCount("e/later.png"), 31u);
    // Both totals include the first attempt, so 1 means that the try again added nothing.
    EXPECT_EQ(server.uploadRequests().size(), 1u);
    EXPECT_EQ(server.requests(Expand::kFunctionName).size(), 1u);
    EXPECT_TRUE(contents("AI_ExpandProcess").empty());
    // Thirty waits of 3 s passed on the clock.
    EXPECT_EQ(contents("AIExpand_LoadTime"), std::vector<std::string>{">60s"});
}

TEST_F(AIExpandServiceTest, ATryAgainWithAStoragePathButNoResultPostsAgainWithoutUploading) {
    server.script(Expand::kFunctionName, {200, expandReply("e/second.png")});
    server.publish("e/second.png", pngOf(2, 2, 2));
    auto client = makeService<Expand>();
    // The client is new and holds no result path, so being a try again is not enough to go
    // straight to the download. The given storage path only spares the upload.
    auto done = expand(*client, solid(4, 4, 1, 2, 3), "corvane_expand/upload/2024-01-01/A.webp", true,
                       {2048, 2048}, {0, 512});
    ASSERT_TRUE(untilExpanded(*done));
    EXPECT_FALSE(done->error);
    EXPECT_TRUE(done->result);
    EXPECT_TRUE(server.uploadRequests().empty());
    auto requests = server.requests(Expand::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].field("image_name"), "corvane_expand/upload/2024-01-01/A.webp");
    EXPECT_EQ(requests[0].field("canvas_info"), "2048,2048,0,512");
    // A try again is timed here too. The clock never moves in this test, hence the lowest bucket.
    EXPECT_EQ(contents("AIExpand_LoadTime"), std::vector<std::string>{"<10s"});
    EXPECT_TRUE(contents("AI_ExpandProcess").empty());
}

TEST_F(AIExpandServiceTest, UnsafeResultsByTheirUserCommentOrPath) {
    gfx::ImageMetadata flagged;
    // The mark travels inside the JPEG's metadata, so the picture has to be encoded with it; the
    // path of that case gives no hint.
    flagged.userComment = "1";
    auto flaggedJPEG = gfx::ImageEncoder::jpeg(*solid(6, 6, 9, 9, 9), 0.9, flagged);
    ASSERT_TRUE(flaggedJPEG);
    struct Case {
        std::string path;
        std::string body;
        bool nsfw;
    };
    // Either sign is enough: the user comment "1" in the file, or "nsfw" in the path. The path
    // check is case sensitive, since NSFW_1.png passes as a plain result.
    const Case cases[] = {
        {"e/a/flagged.jpg", std::string(flaggedJPEG->begin(), flaggedJPEG->end()), true},
        {"e/b/plain.jpg", pngOf(1, 1, 1), false},
        {"e/c/nsfw_1.png", pngOf(1, 1, 1), true},
        {"e/d/NSFW_1.png", pngOf(1, 1, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.script(Expand::kFunctionName, {200, expandReply(c.path)});
        server.publish(c.path, c.body);
        auto done = expand(*makeService<Expand>(), solid(4, 4, 1, 2, 3));
        ASSERT_TRUE(untilExpanded(*done));
        EXPECT_FALSE(done->error);
        ASSERT_TRUE(done->result);
        EXPECT_EQ(done->result->nsfw, c.nsfw);
    }
}

TEST_F(AIExpandServiceTest, RevokeSendsTheStoredTaskAndEndsTheRunningJob) {
    auto client = makeService<Expand>();
    // With no id passed and none stored, nothing is sent and the completion is not called, as the
    // last check of this test confirms.
    auto nothing = revoke(*client);
    core::RunLoop::main().drainMain();
    EXPECT_TRUE(server.requests(Expand::kRevokePath).empty());

    // The file is never published, so the job keeps polling and is still running when the revoke
    // comes.
    server.script(Expand::kFunctionName, {200, expandReply("e/never.png", "T-42")});
    auto running = expand(*client, solid(4, 4, 1, 2, 3));
    ASSERT_TRUE(untilDownloads(1));
    // Waits until the job sleeps between two polls. The clock is not moved afterwards, so only the
    // revoke can end that sleep.
    ASSERT_TRUE(untilWaiting(*client));
    EXPECT_EQ(client->taskID(), "T-42");
    auto revoked = revoke(*client);
    ASSERT_TRUE(untilExpanded(*running));
    EXPECT_EQ(running->calls, 1);
    EXPECT_EQ(running->error, KOServicesError::cancel());
    // A cancelled job reports cancel to its caller but logs no failure event.
    EXPECT_TRUE(contents("AI_Expand_Fail").empty());
    EXPECT_FALSE(client->taskID());
    // The job's cancel and the server's answer to the revoke arrive separately, so each is awaited
    // on its own.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return revoked->count() == 1; }, 20));
    EXPECT_EQ(revoked->answers, std::vector<bool>{true});
    auto revokes = server.requests(Expand::kRevokePath);
    ASSERT_EQ(revokes.size(), 1u);
    EXPECT_EQ(revokes[0].form, (std::map<std::string, std::string>{{"task_id", "T-42"}}));
    EXPECT_EQ(nothing->count(), 0u);
}

TEST_F(AIExpandServiceTest, TheRecordingFakeCompletesAsScriptedOnTheMainQueue) {
    auto fake = std::make_shared<testsupport::RecordingAIExpandService>();
    // The error is wrapped in an optional because an outcome can also fail without a
    // KOServicesError, which is the empty case in ExpandRecord.
    fake->scriptResult(core::Unexpected(std::optional(KOServicesError::outputEmpty())));
    auto failed = expand(*fake, solid(4, 4, 1, 2, 3), "given.webp", true, {10, 10}, {1, 2});
    ASSERT_TRUE(untilExpanded(*failed));
    EXPECT_TRUE(failed->onMainThread);
    EXPECT_EQ(failed->error, KOServicesError::outputEmpty());
    // The inputs are stored for a try again, as the real client stores them.
    EXPECT_EQ(fake->imageName(), "given.webp");
    EXPECT_EQ(fake->imageOriginalPoint()->y, 2);

    // The one scripted result is used up, so this call stays open. The fake accepts a null image.
    auto waiting = expand(*fake, nullptr);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(waiting->count(), 0);
    AIExpandResult success;
    success.imagePath = "r.png";
    EXPECT_TRUE(fake->completePending(success));
    ASSERT_TRUE(untilExpanded(*waiting));
    ASSERT_TRUE(waiting->result);
    EXPECT_EQ(waiting->result->imagePath, "r.png");

    // Sets the answer the fake gives to the next revoke; the test then waits for it like one from
    // the server.
    fake->scriptRevoke(true);
    auto revoked = revoke(*fake, "T-1");
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return revoked->count() == 1; }, 20));
    auto calls = fake->expandCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Calls are kept in order, so index 0 is the scripted failure and index 1 the one completed by
    // hand.
    EXPECT_EQ(calls[0].imageName, "given.webp");
    EXPECT_TRUE(calls[0].isTryAgain);
    EXPECT_EQ(calls[0].imageOriginalPoint.y, 2);
    EXPECT_EQ(fake->revokeCalls(), (std::vector<std::optional<std::string>>{"T-1"}));
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace aiservices
