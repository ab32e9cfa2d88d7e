/*
 * Runs CutoutServices::start() in a core::Task against the fake server and checks the mask, the
 * error, the logged events and the requests it leaves behind. launch() starts the task and returns
 * a Run; finish() waits for the completion and for the task to end, moving the fake clock along
 * when the job has to sit through its download waits. The two are separate so that a test can
 * change the network or release a held reply in between, while start() joins them for the plain
 * cases. The task and the test share a CutoutRecord, guarded by its mutex while the job is
 * running.
 */
#include "support/TransferTest.h"

#include <aiservices/CutoutServices.h>
#include <aiservices/Routes.h>

#include <cutout/ServerCutout.h>

#include <array>

namespace aiservices {
namespace {

using testsupport::FakeAIServer;

// What start() handed to its completion, and where.
struct CutoutRecord {
    // Guards the fields below while the job runs. The tests read them without it, which works only
    // after finish() has seen both the completion and the end of the task.
    std::mutex mutex;
    // A count and not a flag, so that a completion called twice shows up as 2.
    int calls{0};
    bool onMainThread{false};
    std::shared_ptr<gfx::Image> mask;
    std::optional<KOServicesError> error;
};

class CutoutServicesTest : public TransferTest {
protected:
    std::shared_ptr<CutoutServices> makeCutoutClient() {
        auto client = std::make_shared<CutoutServices>(transferConfiguration());
        // Kept weakly: TearDown can cancel a client that is still alive, yet the list does not
        // prolong its life, which the time-out test needs when it waits for the client to go.
        m_cutoutClients.push_back(client);
        return client;
    }

    // start() running in a task, as the cutout screen runs it.
    struct Run {
        // Shared with the completion, which may still write to it after a test has dropped its
        // Run.
        std::shared_ptr<CutoutRecord> record;
        std::optional<core::Task> task;
        // Polled by finish() while the job may be writing, hence the lock.
        bool called() const {
            std::lock_guard lock(record->mutex);
            return record->calls > 0;
        }
    };
    Run launch(std::shared_ptr<CutoutServices> client, std::shared_ptr<gfx::Image> image) {
        auto record = std::make_shared<CutoutRecord>();
        std::weak_ptr<CutoutServices> weak = client;
        // The task lets go of the client when start() returns.
        auto slot = std::make_shared<std::shared_ptr<CutoutServices>>(client);
        // The closure holds only the slot. Moving the pointer out into `running` leaves the slot
        // empty, so the client is released when the body returns, even if the closure lives on
        // with the task. Capturing the client directly would tie its life to the task's.
        auto task = core::Task::run([slot, image, record] {
            auto running = std::exchange(*slot, nullptr);
            running->start(image, [record](KOServicesOutcome<std::shared_ptr<gfx::Image>> mask) {
                std::lock_guard lock(record->mutex);
                ++record->calls;
                record->onMainThread = core::RunLoop::isMainThread();
                if (mask)
                    record->mask = std::move(*mask);
                else
                    record->error = mask.error();
            });
        });
        client->setTask(task);
        return {record, task};
    }
    // Waits for the completion; `drive`: every wait between download attempts passes on the clock.
    std::shared_ptr<CutoutRecord> finish(Run run, const KOServices* driven = nullptr) {
        // Without `driven` the loop is skipped. With it, each round waits for download number
        // `attempt`, then for the client to be waiting on the clock, and only then moves the clock
        // by 3. Advancing earlier could pass before the wait began and leave the job stuck.
        // Sixteen rounds move the clock by 48. Attempts count from 1, so no download may have been
        // made before the launch.
        for (std::size_t attempt = 1; driven && attempt <= CutoutServices::kDownloadTries; ++attempt) {
            EXPECT_TRUE(untilDownloads(attempt));
            EXPECT_TRUE(untilWaiting(*driven));
            clock->advance(3);
        }
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return run.called(); }, 20));
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return run.task->isFinished(); }, 20));
        // wait() is called only on a finished task, so a stuck job shows as a failed expectation
        // above and does not block the test run.
        if (run.task->isFinished())
            run.task->wait();
        // A second completion would come on a later turn.
        core::RunLoop::main().drainMain();
        return run.record;
    }
    std::shared_ptr<CutoutRecord> start(std::shared_ptr<CutoutServices> client,
                                        std::shared_ptr<gfx::Image> image) {
        return finish(launch(std::move(client), std::move(image)));
    }

    std::vector<std::string> contents(const std::string& eventName) const {
        std::vector<std::string> found;
        for (const auto& event : analytics.events()) {
            if (event.name != eventName)
                continue;
            auto content = event.parameters.find("Content");
            found.push_back(content != event.parameters.end() && content->second.asString()
                                ? *content->second.asString()
                                : std::string("<none>"));
        }
        return found;
    }

    // `data` is pasted in unquoted, so it must be JSON itself: {"image_url":5} gives
    // {"status":"200","data":{"image_url":5}}.
    static std::string reply(const std::string& data) { return R"({"status":"200","data":)" + data + "}"; }

    // A grey mask: one row of 0, 128 and 255.
    static std::string greyMask() {
        std::vector<std::uint8_t> levels{0, 128, 255};
        auto image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 3, 1, levels);
        return png(*image);
    }

    void TearDown() override {
        // Cancels clients that a failed test may have left running, before the base class takes
        // down what they use.
        for (auto& weak : m_cutoutClients) {
            if (auto client = weak.lock())
                client->cancel();
        }
        cutout::ServerCutout::setFactory({});
        TransferTest::TearDown();
    }

private:
    std::vector<std::weak_ptr<CutoutServices>> m_cutoutClients;
};

TEST_F(CutoutServicesTest, TheMaskComesBackWithItsGreyAsAlpha) {
    server.script(CutoutServices::kFunctionName,
                  {200, reply(R"({"image_url":"corvane_remove/result/m.png"})")});
    server.publish("corvane_remove/result/m.png", greyMask());
    auto client = makeCutoutClient();

    auto done = start(client, solid(8, 8, 50, 60, 70));
    EXPECT_EQ(done->calls, 1);
    EXPECT_TRUE(done->onMainThread);
    EXPECT_FALSE(done->error);
    ASSERT_TRUE(done->mask);
    // Converted to four bytes a pixel so that alpha can be read at x * 4 + 3: bytes 3, 7 and 11
    // must hold 0, 128 and 255.
    auto rgba = done->mask->converted(gfx::Image::Format::RGBA8);
    ASSERT_EQ(rgba->pixelWidth(), 3);
    const std::array<int, 3> levels{0, 128, 255};
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(rgba->pixels()[x * 4 + 3], levels[x]);
    }

    EXPECT_EQ(contents("PreciseProcess"), (std::vector<std::string>{"Start", "Upload", "Download"}));
    EXPECT_TRUE(contents("Precise_Fail").empty());
    auto uploads = server.uploadRequests();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].rfind("corvane_remove/upload/2024-01-01/", 0), 0u) << uploads[0];
    EXPECT_TRUE(uploads[0].ends_with(".jpg"));
    auto requests = server.requests(CutoutServices::kFunctionName);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].signatureValid);
    EXPECT_EQ(requests[0].form, (std::map<std::string, std::string>{{"image_name", uploads[0]}}));
}

TEST_F(CutoutServicesTest, AReplyWithoutAStringAddressIsInvalidJSON) {
    // An empty object, an address of the wrong type and an address under another key: all three
    // must end as the same error.
    for (std::string data : {R"({})", R"({"image_url":5})", R"({"other":"x.png"})"}) {
        SCOPED_TRACE(data);
        // Drops the events of the round before; otherwise the second round would find two
        // JsonError entries.
        analytics.take();
        server.script(CutoutServices::kFunctionName, {200, reply(data)});
        auto done = start(makeCutoutClient(), solid(4, 4, 1, 2, 3));
        EXPECT_EQ(done->calls, 1);
        EXPECT_TRUE(done->onMainThread);
        EXPECT_FALSE(done->mask);
        EXPECT_EQ(done->error, KOServicesError::invalidJSON());
        EXPECT_EQ(contents("Precise_Fail"), std::vector<std::string>{"JsonError"});
        // Upload is logged and Download is not, which places the failure between the two.
        EXPECT_EQ(contents("PreciseProcess"), (std::vector<std::string>{"Start", "Upload"}));
    }
    EXPECT_TRUE(server.downloadRequests().empty());
}

TEST_F(CutoutServicesTest, TheNetworkLostBeforeTheDownloadLogsNoFailure) {
    FakeAIServer::Reply held{200, reply(R"({"image_url":"r/m.png"})")};
    // The held reply stops the job after its upload and its request but before the download. Once
    // heldCount() is 1 the request has arrived, so switching the network off can only affect what
    // follows.
    held.hold = true;
    server.script(CutoutServices::kFunctionName, held);
    // The mask is available, so the download is missing below because of the network and not for
    // want of a file.
    server.publish("r/m.png", greyMask());
    auto run = launch(makeCutoutClient(), solid(4, 4, 1, 2, 3));
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return server.heldCount() == 1; }, 20));
    setReachable(false);
    server.release();
    auto outcome = finish(run);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->error, KOServicesError::networkError());
    EXPECT_TRUE(contents("Precise_Fail").empty());
    EXPECT_TRUE(server.downloadRequests().empty());
}

TEST_F(CutoutServicesTest, AMaskThatNeverComesTimesOutAfterSixteenTries) {
    server.script(CutoutServices::kFunctionName, {200, reply(R"({"image_url":"r/never.png"})")});
    auto client = makeCutoutClient();
    // `client` stays in this scope, so the raw pointer given to finish() remains valid through the
    // loop.
    auto done = finish(launch(client, solid(4, 4, 1, 2, 3)), client.get());
    EXPECT_EQ(done->calls, 1);
    EXPECT_EQ(done->error, KOServicesError::timeout(KOServicesError::Timeout::download));
    EXPECT_EQ(server.downloadCount("r/never.png"), 16u);
    EXPECT_EQ(contents("Precise_Fail"), std::vector<std::string>{"DownloadError"});
    std::weak_ptr<CutoutServices> weak = client;
    client.reset();
    // Waits until no owner of the client is left, so work that still held it is over before the
    // reports are counted.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return weak.expired(); }, 20));
    auto reports = server.requests("ko/except/tel/");
    // One report for the whole job, not one for each of the sixteen misses.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].field("function_name"), CutoutServices::kFunctionName);
    EXPECT_EQ(reports[0].field("result_name"), "r/never.png");
}

TEST_F(CutoutServicesTest, StartUpRegistrationInstallsTheClientForTheCutoutScreen) {
    // Clears a factory set earlier, so that the client found below can come only from
    // registerRoutes().
    cutout::ServerCutout::setFactory({});
    EXPECT_FALSE(cutout::ServerCutout::make());
    registerRoutes();
    auto made = std::dynamic_pointer_cast<CutoutServices>(cutout::ServerCutout::make());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->uploadDir(), "corvane_remove/upload/");
    EXPECT_EQ(made->functionName(), "ko/eraser/predict/");
    EXPECT_EQ(made->uploadTimeoutInterval(), 25);
    // Two calls to make() must not hand out the same client, since a client carries the state of
    // its own job.
    EXPECT_NE(made, std::dynamic_pointer_cast<CutoutServices>(cutout::ServerCutout::make()));
}

} // namespace
} // namespace aiservices
