/*
 * Checks how far a cancel reaches: one client's request ends while another client's request and an
 * unrelated download go on, a translation ends without logging, and a job's task is cancelled
 * along with its request. The server is scripted to hold its replies, and a test pumps the main
 * run loop until the expected number is held before it cancels, so the cancel meets calls already
 * in flight.
 */
#include "support/KOServicesTest.h"

#include <net/HttpOwner.h>

#include <atomic>

namespace aiservices {

namespace {

using Reply = testsupport::FakeAIServer::Reply;

Reply held(std::string body = R"({"status":"200","data":{"done":true}})") {
    Reply reply;
    reply.body = std::move(body);
    reply.hold = true;
    return reply;
}

class KOServicesCancelTest : public KOServicesTest {
protected:
    bool waitUntilHeld(int count) {
        // Equality, not a minimum: a surplus request already held makes the wait run out instead
        // of passing.
        return core::RunLoop::main().runUntil([&] { return server.heldCount() == count; }, 20);
    }
};

TEST_F(KOServicesCancelTest, CancelEndsOnlyThisClientsRequest) {
    auto client = makeClient();
    auto other = makeClient();
    server.script(kFunctionName, held());
    server.script("ko/inpaint/predict/", held());
    // The translation path answers without a signature: a plain download can be held there.
    const std::string plainPath(testsupport::FakeAIServer::kTranslationPath);
    server.script(plainPath, held("material bytes"));

    Job<KOServices::Dictionary> cancelled([client, url = server.baseURL() + kFunctionName] {
        return client->requestKOService(url, {{"image_name", "s.png"}}, true);
    });
    Job<KOServices::Dictionary> kept([other, url = server.baseURL() + "ko/inpaint/predict/"] {
        return other->requestKOService(url, {{"image_name", "o.png"}}, true);
    });
    // A transfer of somebody else (a material download) on the same HTTP client.
    std::atomic<bool> downloaded{false};
    std::atomic<long> downloadStatus{0};
    // The transfer has an owner of its own, which neither client was given, so a cancel reaching
    // past the client's own requests would show here.
    net::HttpOwner materials;
    net::HttpClient::shared().download(
        net::HttpRequest::post(server.baseURL() + plainPath), home / "material.json",
        [&](net::HttpResponse response) {
            // Status before flag: the test waits for the flag and then reads the status, so the
            // other order could let it read the initial 0.
            downloadStatus = response.status;
            downloaded = true;
        },
        net::HttpClient::CallOptions{{}, materials, {}});
    ASSERT_TRUE(waitUntilHeld(3));

    auto logStart = logSize();
    client->cancel();
    auto outcome = wait(cancelled);
    EXPECT_EQ(outcome.error, KOServicesError::cancel());
    EXPECT_FALSE(kept.finished());
    EXPECT_FALSE(downloaded);

    // The release comes after the checks that nothing else has finished; earlier, the two
    // surviving transfers could complete and make those checks fail.
    server.release();
    auto keptOutcome = wait(kept);
    EXPECT_EQ(keptOutcome.value, (core::json::Json{{"done", true}}));
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return downloaded.load(); }, 20));
    EXPECT_EQ(downloadStatus, 200);
    EXPECT_EQ(home.read("material.json"), "material bytes");

    release(client);
    release(other);
    EXPECT_TRUE(server.requests("ko/except/tel/").empty());
    // front() runs only when the expectation fails, so it is not called on an empty list.
    EXPECT_TRUE(logLines("ERROR", logStart).empty()) << logLines("ERROR", logStart).front();
    EXPECT_TRUE(logLines("INFO", logStart).size() == 1u) << "only the kept reply's body";
}

TEST_F(KOServicesCancelTest, CancelEndsATranslationWithoutALog) {
    auto client = makeClient();
    server.script(std::string(testsupport::FakeAIServer::kTranslationPath), held(R"([[["late","spät"]]])"));
    Job<std::string> translation([client] { return client->translatePrompt("später"); });
    ASSERT_TRUE(waitUntilHeld(1));
    auto logStart = logSize();
    client->cancel();
    auto outcome = wait(translation);
    EXPECT_EQ(outcome.error, KOServicesError::cancel());
    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(logText().size(), logStart);
}

TEST_F(KOServicesCancelTest, CancelAlsoCancelsTheJobTask) {
    // A subclass that runs a two-step job, as the feature clients do.
    class TwoStepClient : public KOServices {
    public:
        using KOServices::KOServices;
        std::atomic<int> steps{0};
        core::Task start(std::string url) {
            // The job holds a shared pointer to the client for as long as it runs.
            // shared_from_this needs an existing shared owner, hence make_shared below.
            auto self = std::static_pointer_cast<TwoStepClient>(shared_from_this());
            auto job = core::Task::run([self, url] {
                for (int step = 0; step < 2; ++step) {
                    core::Task::checkCancellation();
                    self->requestKOService(url, {{"step", step}}, false);
                    // Reached only if the request returned without throwing, so a count of 0 shows
                    // that the cancelled first step did not pass as done.
                    ++self->steps;
                }
            });
            setTask(job);
            return job;
        }
    };
    auto client = std::make_shared<TwoStepClient>("corvane_test/upload/", kFunctionName, 30, configuration());
    server.script(kFunctionName, held());
    auto job = client->start(server.baseURL() + kFunctionName);
    ASSERT_TRUE(waitUntilHeld(1));
    client->cancel();
    EXPECT_TRUE(client->task()->isCancelled());
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return job.isFinished(); }, 20));
    EXPECT_THROW(job.wait(), KOServicesError);
    EXPECT_EQ(client->steps, 0);
    EXPECT_EQ(server.requests(kFunctionName).size(), 1u);
}

} // namespace

} // namespace aiservices
