/*
 * Exercises polling for several result paths at once: which image is shown, how the addresses are
 * ordered, how the wait budget runs down and what ends a sequence. Waits run on a clock the tests
 * advance, so the budget tests go in lockstep: wait for the GETs of a poll, wait until the client
 * is waiting, then advance. The budget each poll logs is the record that the expected sequences
 * are compared with.
 */
#include "support/TransferTest.h"

#include <cmath>

namespace aiservices {
namespace {

using testsupport::FakeAIServer;

class DownloadResultsTest : public TransferTest {
protected:
    std::string address(const std::string& path) const { return server.publicBaseURL() + path; }

    // The first pixel's red byte.
    static int red(const gfx::Image& image) {
        return image.converted(gfx::Image::Format::RGBA8)->pixels()[0];
    }

    // The budgets the polls since `offset` logged, as numbers.
    std::vector<double> budgets(std::size_t offset) const {
        std::vector<double> values;
        const std::string prefix = "left wait time interval ";
        for (const auto& line : debugLines(prefix, offset)) {
            // For example, "left wait time interval 9s" loses the prefix and the final s, leaving
            // 9.
            auto text = line.substr(prefix.size());
            EXPECT_EQ(text.back(), 's');
            values.push_back(std::stod(text.substr(0, text.size() - 1)));
        }
        return values;
    }
};

TEST_F(DownloadResultsTest, TheLastResultThatDecodesIsShownWithItsAddressFirst) {
    server.publish("r/2.png", pngOf(20, 0, 0));
    server.publish("r/4.png", pngOf(40, 0, 0));
    // This answer arrives but does not decode, so it keeps its address in the list without being a
    // candidate for display.
    server.publish("r/3.png", "<html>not yet</html>", "text/html");
    auto client = makeTransferClient();
    auto done = record();
    client->downloadResults({"r/1.png", "r/2.png", "r/3.png", "r/4.png"}, 30, std::nullopt, done->several());
    ASSERT_TRUE(untilCalled(*done));
    EXPECT_FALSE(done->lastError());
    ASSERT_TRUE(done->lastImage());
    EXPECT_EQ(red(*done->lastImage()), 40);
    // Every path answered (r/1 with the storage's 404): request order, the shown one swapped with the first.
    EXPECT_EQ(done->lastURLs(), (std::vector<std::string>{address("r/4.png"), address("r/2.png"),
                                                          address("r/3.png"), address("r/1.png")}));
    EXPECT_EQ(done->lastThread(), std::this_thread::get_id());

    server.publish("s/2.png", pngOf(2, 0, 0));
    auto pair = record();
    // A budget of 0 still allows one poll, and one decodable result out of two is enough to end it
    // with success.
    client->downloadResults({"s/1.png", "s/2.png"}, 0, std::nullopt, pair->several());
    ASSERT_TRUE(untilCalled(*pair));
    EXPECT_EQ(pair->lastURLs(), (std::vector<std::string>{address("s/2.png"), address("s/1.png")}));
}

TEST_F(DownloadResultsTest, NothingAnsweredAtAllIsOutputEmpty) {
    // No path forms an address: at once, on the calling thread.
    net::CloudStorage broken(server.storageURL(), "not a base/", net::HttpClient::shared());
    auto given = transferConfiguration();
    given.storage = &broken;
    auto brokenClient = makeClient(given);
    auto none = record();
    brokenClient->downloadResults({"a.png", "b.png"}, 9, std::nullopt, none->several());
    // Nothing pumps the run loop in between, so a count of 1 means the callback ran inside the
    // call.
    EXPECT_EQ(none->callCount(), 1);
    EXPECT_EQ(none->lastError(), KOServicesError::outputEmpty());

    // Every answer a transport failure, or too large.
    server.publish("t/reset.png", pngOf(1, 1, 1));
    server.scriptDownload("t/reset.png", {FakeAIServer::Download::Kind::Reset});
    server.publishLarge("t/huge.png", 40u << 20);
    for (std::string path : {"t/reset.png", "t/huge.png"}) {
        SCOPED_TRACE(path);
        auto client = makeTransferClient();
        auto done = record();
        client->downloadResults({path}, 9, std::nullopt, done->several());
        ASSERT_TRUE(untilCalled(*done));
        // With several paths a connection reset ends as outputEmpty, whereas the single-path
        // download in DownloadTest reports networkError for it.
        EXPECT_EQ(done->lastError(), KOServicesError::outputEmpty());
        EXPECT_FALSE(client->isWaitingToDownload());
    }

    setReachable(false);
    auto client = makeTransferClient();
    auto offline = record();
    client->downloadResults({"r/1.png"}, 9, std::nullopt, offline->several());
    EXPECT_EQ(offline->lastError(), KOServicesError::networkError());
}

TEST_F(DownloadResultsTest, TheBudgetCountsTheWaitsThenTimesOutAndIsReported) {
    struct Case {
        double budget;
        std::vector<double> polls;
    };
    // Polls are listed by the budget left: 10 gives 7, 4 and 1, then 1 - 3 is floored to 0, and
    // the poll at 0 is the last. A budget of 0 therefore means a single poll.
    for (const auto& item : {Case{9, {9, 6, 3, 0}}, Case{10, {10, 7, 4, 1, 0}}, Case{0, {0}}}) {
        SCOPED_TRACE(item.budget);
        auto client = makeTransferClient();
        auto offset = logSize();
        auto reportsBefore = server.requests("ko/except/tel/").size();
        auto getsBefore = server.downloadRequests().size();
        Job<KOServices::DownloadedResults> job([client, budget = item.budget] {
            return client->download(std::optional<std::string>("src.png"),
                                    std::vector<std::string>{"p/first.png", "p/second.png"}, budget,
                                    std::nullopt);
        });
        for (std::size_t poll = 1; poll < item.polls.size(); ++poll) {
            // Each poll asks for both paths, so by the third poll the server has seen 6 GETs more
            // than the baseline.
            ASSERT_TRUE(untilDownloads(getsBefore + 2 * poll));
            ASSERT_TRUE(untilWaiting(*client));
            // Without an expected time every wait is 3 s; the budget only floors at 0.
            double delay = 3;
            clock->advance(delay - 0.25);
            // Draining here gives a wait that ended too early the chance to run and be caught; the
            // last quarter second then completes the 3 s.
            core::RunLoop::main().drainMain();
            EXPECT_TRUE(client->isWaitingToDownload());
            clock->advance(0.25);
        }
        auto outcome = wait(job);
        EXPECT_EQ(outcome.error, KOServicesError::timeout(KOServicesError::Timeout::download));
        EXPECT_EQ(budgets(offset), item.polls);
        EXPECT_EQ(server.downloadRequests().size() - getsBefore, 2 * item.polls.size());
        release(client);
        auto reports = server.requests("ko/except/tel/");
        ASSERT_EQ(reports.size(), reportsBefore + 1);
        EXPECT_EQ(reports.back().field("image_name"), "src.png");
        EXPECT_EQ(reports.back().field("result_name"), "p/first.png");
        EXPECT_EQ(reports.back().field("other_content").value_or("").rfind("download timeout (iOS/", 0), 0u);
    }
}

TEST_F(DownloadResultsTest, PollsComeEverySecondWhileTheExpectedTimeIsClose) {
    auto client = makeTransferClient();
    auto offset = logSize();
    auto done = record();
    client->downloadResults({"q/a.png"}, 120, 60.0, done->several());
    std::vector<double> expected;
    for (double budget = 120; budget >= 63; budget -= 3)
        expected.push_back(budget);
    // With 120 to spend and a result expected after 60, the polls at budgets 63 down to 57 have
    // seen 57 to 63 s pass, and each is followed by a 1 s wait. At 56, 64 s have passed and the
    // waits return to 3 s.
    for (double budget = 62; budget >= 56; budget -= 1)
        expected.push_back(budget);
    for (double budget = 53; budget >= 0; budget -= 3)
        expected.push_back(budget);
    expected.push_back(0);
    for (std::size_t poll = 1; poll < expected.size(); ++poll) {
        ASSERT_TRUE(untilDownloads(poll));
        ASSERT_TRUE(untilWaiting(*client)) << poll;
        // The last step, from 2 to 0, still takes a full 3 s, because the floor shortens the
        // budget and not the wait.
        clock->advance(expected[poll - 1] - expected[poll] == 1 ? 1 : 3);
    }
    ASSERT_TRUE(untilCalled(*done));
    EXPECT_EQ(done->lastError(), KOServicesError::timeout(KOServicesError::Timeout::download));
    EXPECT_EQ(budgets(offset), expected);
}

TEST_F(DownloadResultsTest, CancelOrANewSequenceEndsTheWaitAndAReleasedClientStopsPolling) {
    auto client = makeTransferClient();
    auto cancelled = record();
    client->downloadResults({"w/a.png"}, 9, std::nullopt, cancelled->several());
    ASSERT_TRUE(untilWaiting(*client));
    client->cancel();
    EXPECT_EQ(cancelled->callCount(), 1);
    EXPECT_EQ(cancelled->lastError(), KOServicesError::cancel());

    auto superseded = record();
    auto single = record();
    client->downloadResults({"w/a.png"}, 9, std::nullopt, superseded->several());
    ASSERT_TRUE(untilWaiting(*client));
    // A single-path download on the same client also ends the pending multi-path wait, before its
    // own answer arrives.
    client->download("w/a.png", 0, single->single());
    EXPECT_EQ(superseded->callCount(), 1);
    EXPECT_EQ(superseded->lastError(), KOServicesError::cancel());
    ASSERT_TRUE(untilCalled(*single));

    auto released = record();
    auto gets = server.downloadRequests().size();
    client->downloadResults({"w/a.png"}, 9, std::nullopt, released->several());
    ASSERT_TRUE(untilWaiting(*client));
    std::weak_ptr<KOServices> weak = client;
    // This drops the test's last reference, so expiry shows that the pending wait does not keep
    // the client alive.
    client.reset();
    EXPECT_TRUE(weak.expired());
    // 30 s is well past the 9 s budget, so a surviving timer would poll or time out here.
    clock->advance(30);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(released->callCount(), 0);
    EXPECT_EQ(server.downloadRequests().size(), gets + 1);
}

} // namespace
} // namespace aiservices
