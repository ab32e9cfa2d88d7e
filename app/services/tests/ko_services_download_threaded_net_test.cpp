/*
 * Follows one result path from request to decoded image, including the copy kept under the
 * documents folder and the removal of temporary files, then its retries, final failures,
 * cancellation and replacement by a newer download. Retries wait on a clock the tests advance, and
 * a test first makes sure the client is waiting, so that the advance meets a wait that has begun.
 * Request counters read before and after show when nothing was sent.
 */
#include "support/TransferTest.h"

#include <core/FileManager.h>

#include <filesystem>
#include <fstream>

namespace aiservices {
namespace {

using testsupport::FakeAIServer;
namespace fs = std::filesystem;

class DownloadTest : public TransferTest {
protected:
    // Files anywhere under the temporary home, the documents folder's and the downloads' included.
    std::vector<fs::path> filesUnder(const fs::path& folder) const {
        // A missing folder gives an empty list instead of an exception, because the error_code
        // overloads are used and the loop stops on the first error.
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file())
                files.push_back(fs::relative(it->path(), folder));
        }
        return files;
    }
    std::size_t temporaryFiles() const { return filesUnder(core::FileManager::temporaryDirectory()).size(); }
};

TEST_F(DownloadTest, AResultThatAppearsLaterIsTriedAgainEveryThreeSeconds) {
    auto client = makeTransferClient();
    auto done = record();
    server.publish("results/2024-01-01/mask.png", pngOf(10, 200, 30), "image/png", {2, 0});

    auto offset = logSize();
    // The try count is the number of retries after the first GET: 2 allows three requests, logged
    // as 2, 1 and 0.
    client->download("results/2024-01-01/mask.png", 2, done->single());
    ASSERT_TRUE(untilWaiting(*client));
    EXPECT_EQ(server.downloadRequests().size(), 1u);

    for (int attempt = 2; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // This counts requests started by the HTTP client, so a retry sent too early is caught
        // even before it reaches the server.
        auto started = net::HttpClient::requestsEverStarted();
        // 2.9 s must start nothing and the remaining 0.1 s must start the next try, which pins the
        // wait at 3 s.
        clock->advance(2.9);
        core::RunLoop::main().drainMain();
        EXPECT_EQ(net::HttpClient::requestsEverStarted(), started);
        EXPECT_TRUE(client->isWaitingToDownload());
        clock->advance(0.1);
        ASSERT_TRUE(untilDownloads(attempt));
        // The third try succeeds, so there is no wait after it to look for.
        if (attempt == 2) {
            ASSERT_TRUE(untilWaiting(*client));
        }
    }
    ASSERT_TRUE(untilCalled(*done));
    EXPECT_EQ(done->callCount(), 1);
    EXPECT_FALSE(done->lastError());
    ASSERT_TRUE(done->lastImage());
    EXPECT_EQ(done->lastImage()->pixelWidth(), 4);
    EXPECT_EQ(done->lastThread(), std::this_thread::get_id());
    EXPECT_EQ(
        debugLines("download try count", offset),
        (std::vector<std::string>{"download try count 2", "download try count 1", "download try count 0"}));
    EXPECT_EQ(debugLines("download will start after 3s", offset).size(), 2u);

    // The mirror copy, byte for byte; the temporary download files are gone.
    auto mirrored = documentsHome.read("Documents/results/2024-01-01/mask.png");
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(*mirrored, pngOf(10, 200, 30));
    EXPECT_EQ(temporaryFiles(), 0u);
}

TEST_F(DownloadTest, AResultThatNeverAppearsTimesOutAndIsReported) {
    auto client = makeTransferClient();
    Job<std::shared_ptr<gfx::Image>> job([&] {
        // The leading argument names the source picture, which reappears as the report's
        // image_name; this form hands back the image as its result instead of through a callback.
        return client->download(std::optional<std::string>("corvane_test/upload/2024-01-01/src.png"),
                                "results/never.png", 2);
    });
    // This loop variable hides the wait function used below; its scope ends with the loop.
    for (std::size_t wait = 1; wait <= 2; ++wait) {
        ASSERT_TRUE(untilDownloads(wait));
        ASSERT_TRUE(untilWaiting(*client));
        clock->advance(3);
    }
    auto outcome = wait(job);
    EXPECT_EQ(outcome.error, KOServicesError::timeout(KOServicesError::Timeout::download));
    EXPECT_EQ(server.downloadCount("results/never.png"), 3u);
    release(client);
    auto reports = server.requests("ko/except/tel/");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].field("function_name"), kFunctionName);
    EXPECT_EQ(reports[0].field("image_name"), "corvane_test/upload/2024-01-01/src.png");
    EXPECT_EQ(reports[0].field("result_name"), "results/never.png");
    EXPECT_EQ(reports[0].field("other_content").value_or("").rfind("download timeout (iOS/", 0), 0u);
}

TEST_F(DownloadTest, OutcomesOfOneAttempt) {
    server.publish("results/a b.png", pngOf(1, 2, 3));
    server.publish("results/reset.png", pngOf(1, 2, 3));
    server.scriptDownload("results/reset.png", {FakeAIServer::Download::Kind::Reset});
    server.publishLarge("results/huge.png", 40u << 20);
    server.publish("results/text.png", "not an image", "text/plain");

    struct Case {
        std::string path;
        int tryCount;
        std::optional<KOServicesError> error;
        std::size_t gets;
    };
    // The rows with 3 tries and one GET show which failures are final at once; the last two rows
    // show what a miss becomes when no retry is left.
    for (const auto& item : {
             // Read from the encoded address.
             Case{"results/a b.png", 0, std::nullopt, 1},
             // A transport failure is not tried again.
             Case{"results/reset.png", 3, KOServicesError::networkError(), 1},
             // Too large to accept, whatever the tries left.
             Case{"results/huge.png", 3, KOServicesError::outputEmpty(), 1},
             // No try left: an answer that is not an image ends it.
             Case{"results/text.png", 0, KOServicesError::timeout(KOServicesError::Timeout::download), 1},
             Case{"results/missing.png", 0, KOServicesError::timeout(KOServicesError::Timeout::download), 1},
         }) {
        SCOPED_TRACE(item.path);
        auto client = makeTransferClient();
        auto done = record();
        client->download(item.path, item.tryCount, done->single());
        ASSERT_TRUE(untilCalled(*done));
        EXPECT_EQ(done->lastError(), item.error);
        EXPECT_EQ(static_cast<bool>(done->lastImage()), !item.error);
        EXPECT_EQ(server.downloadCount(item.path), item.gets);
        EXPECT_FALSE(client->isWaitingToDownload());
    }
    // Checked once after the whole table, so the failed attempts must have removed their files as
    // well.
    EXPECT_EQ(temporaryFiles(), 0u);

    // Unreachable: at once, on the calling thread, with no request.
    setReachable(false);
    auto client = makeTransferClient();
    auto offline = record();
    auto started = net::HttpClient::requestsEverStarted();
    client->download("results/a b.png", 2, offline->single());
    EXPECT_EQ(offline->callCount(), 1);
    EXPECT_EQ(offline->lastError(), KOServicesError::networkError());
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started);
}

TEST_F(DownloadTest, PathsThatWouldLeaveTheDocumentsFolderGetNoCopy) {
    // The GET goes where the address resolves (the fake server decodes what it is sent); the copy only ever
    // under the documents folder, and only for a plain relative path.
    struct Case {
        std::string path;
        std::string served;
    };
    // served is the name the fake server looks up: the dot segment in the first path is resolved
    // before that, giving x.png, while %2E%2E ends up as .. inside the name.
    for (const auto& item : {Case{"results/../x.png", "x.png"}, Case{"/abs.png", "/abs.png"},
                             Case{"results/%2E%2E/y.png", "results/../y.png"}}) {
        SCOPED_TRACE(item.path);
        server.publish(item.served, pngOf(9, 9, 9));
        auto client = makeTransferClient();
        auto done = record();
        client->download(item.path, 0, done->single());
        ASSERT_TRUE(untilCalled(*done));
        // Refusing the copy must not fail the download: the image is still delivered.
        EXPECT_TRUE(done->lastImage()) << (done->lastError() ? done->lastError()->description() : "");
    }
    EXPECT_EQ(filesUnder(documentsHome.path() / "Documents"), std::vector<fs::path>{});
    // The list above covers the Documents folder; these two look one level higher, where a path
    // that climbed out would land.
    EXPECT_FALSE(fs::exists(documentsHome.path() / "x.png"));
    EXPECT_FALSE(fs::exists(documentsHome.path() / "abs.png"));
}

TEST_F(DownloadTest, CancelDuringAWaitEndsItAtOnceAndNothingMoreIsFetched) {
    auto client = makeTransferClient();
    auto done = record();
    client->download("results/later.png", 5, done->single());
    ASSERT_TRUE(untilWaiting(*client));
    // One second into the 3 s wait, so the cancel cannot be confused with the wait running out.
    clock->advance(1);
    client->cancel();
    // Read without pumping the run loop: the callback has to come from within cancel().
    EXPECT_EQ(done->callCount(), 1);
    EXPECT_EQ(done->lastError(), KOServicesError::cancel());
    EXPECT_EQ(done->lastThread(), std::this_thread::get_id());
    EXPECT_FALSE(client->isWaitingToDownload());
    auto started = net::HttpClient::requestsEverStarted();
    // Ten seconds is far past the 2 s that were left, so a timer still armed would send its GET
    // here.
    clock->advance(10);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started);
    EXPECT_EQ(server.downloadCount("results/later.png"), 1u);
    EXPECT_EQ(done->callCount(), 1);
}

TEST_F(DownloadTest, ANewDownloadEndsTheWaitOfTheOneBefore) {
    auto client = makeTransferClient();
    server.publish("results/second.png", pngOf(4, 5, 6));
    auto first = record();
    auto second = record();
    client->download("results/first.png", 5, first->single());
    ASSERT_TRUE(untilWaiting(*client));
    // The waiting download is told of its cancellation inside this call, before the new one has
    // its answer.
    client->download("results/second.png", 0, second->single());
    EXPECT_EQ(first->callCount(), 1);
    EXPECT_EQ(first->lastError(), KOServicesError::cancel());
    ASSERT_TRUE(untilCalled(*second));
    EXPECT_TRUE(second->lastImage());
    clock->advance(10);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(server.downloadCount("results/first.png"), 1u);
    EXPECT_EQ(first->callCount(), 1);
}

TEST_F(DownloadTest, AStorageWithoutAnAddressForThePathGivesOutputEmpty) {
    net::CloudStorage broken(server.storageURL(), "not a base/", net::HttpClient::shared());
    auto given = transferConfiguration();
    // The configuration takes a plain pointer, so broken is declared before the client and
    // outlives the local reference to it.
    given.storage = &broken;
    auto client = makeClient(given);
    auto done = record();
    client->download("results/a.png", 3, done->single());
    // Having 3 tries left makes no difference: without an address nothing is sent and the callback
    // comes at once.
    EXPECT_EQ(done->callCount(), 1);
    EXPECT_EQ(done->lastError(), KOServicesError::outputEmpty());
    EXPECT_TRUE(server.downloadRequests().empty());
}

} // namespace
} // namespace aiservices
