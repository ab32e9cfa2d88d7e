/*
 * Drives GenerationJob directly, without a server: ScriptedClient returns a prepared dictionary
 * from requestKOService() and notes the address it was called with. The job checks that it is
 * still current, sends the form, and passes the parts of the reply to store callbacks, which write
 * into Stored. errorOf() turns a thrown KOServicesError into a value, so a table of cases can
 * compare the error with whatever was stored before it. JobRunner::begin() supplies the job
 * numbers, and a later begin() makes an earlier number stale.
 */
#include <aiservices/GenerationJob.h>
#include <aiservices/JobRunner.h>
#include <aiservices/KOServices.h>

#include <core/Task.h>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace aiservices {
namespace {

constexpr const char* kFunctionName = "ko/test/generate/";

// A client whose server answers every generation with the scripted reply data and records what it sent.
class ScriptedClient : public KOServices {
public:
    ScriptedClient() : KOServices("corvane_test/upload/", kFunctionName, 30, offline()) {}

    // Set by the test before each generation and returned unchanged each time until it is
    // replaced.
    Dictionary reply = Dictionary::object();
    std::vector<std::string> sentTo;

    // Overrides the call that would go to the network. The form and the flag are ignored; only the
    // address is recorded, so an empty `sentTo` proves that the job stopped before sending.
    Dictionary requestKOService(const std::string& url, const Dictionary&, bool) override {
        sentTo.push_back(url);
        return reply;
    }

private:
    // Static because the constructor needs it for an argument of the base class, before this
    // object's own members exist.
    static Configuration offline() {
        Configuration configuration;
        configuration.host = "https://ai.example/";
        return configuration;
    }
};

// What the stores of a job wrote.
struct Stored {
    std::optional<std::string> path;
    std::optional<std::vector<std::string>> paths;
    std::optional<std::string> taskID;
};

// Returns nothing when the step succeeds. Only KOServicesError is caught; any other exception
// passes through and fails the test, so it cannot be mistaken for success.
std::optional<KOServicesError> errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const KOServicesError& error) {
        return error;
    }
    return std::nullopt;
}

class GenerationJobTest : public ::testing::Test {
protected:
    // An empty Store tells the job that no task id is wanted, and a reply without one is then no
    // error. If the job throws, the comparison with the returned path is skipped, so callers check
    // `stored` themselves.
    std::optional<KOServicesError> generateImage(GenerationJob& job, bool withTaskID) {
        return errorOf([&] {
            auto path = job.generateImage(
                form, [this](const std::string& value) { stored.path = value; },
                withTaskID ? GenerationJob::Store([this](const std::string& value) { stored.taskID = value; })
                           : GenerationJob::Store());
            EXPECT_EQ(stored.path, path);
        });
    }

    std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
    JobRunner jobs;
    KOServices::Dictionary form = {{"image_name", "source.webp"}};
    Stored stored;
};

TEST_F(GenerationJobTest, OneResultIsStoredAsFarAsTheReplyGoes) {
    struct Case {
        const char* name;
        KOServices::Dictionary reply;
        bool withTaskID;
        std::optional<KOServicesError> error;
        std::optional<std::string> path;
        std::optional<std::string> taskID;
    };
    // The path is stored before the task id is looked at: with the task missing the error is
    // serviceError but "r/1.png" stays stored. With the path missing, invalidJSON comes first and
    // the valid "t1" is not stored.
    const std::vector<Case> cases = {
        {"path and task", {{"image_url", "r/1.png"}, {"task_id", "t1"}}, true, std::nullopt, "r/1.png", "t1"},
        {"path, no task wanted", {{"image_url", "r/1.png"}}, false, std::nullopt, "r/1.png", std::nullopt},
        {"task missing",
         {{"image_url", "r/1.png"}},
         true,
         KOServicesError::serviceError(),
         "r/1.png",
         std::nullopt},
        {"task not text",
         {{"image_url", "r/1.png"}, {"task_id", 7}},
         true,
         KOServicesError::serviceError(),
         "r/1.png",
         std::nullopt},
        {"path missing",
         {{"task_id", "t1"}},
         true,
         KOServicesError::invalidJSON(),
         std::nullopt,
         std::nullopt},
        {"path not text",
         {{"image_url", {"r/1.png"}}},
         true,
         KOServicesError::invalidJSON(),
         std::nullopt,
         std::nullopt},
        {"empty reply", KOServices::Dictionary::object(), false, KOServicesError::invalidJSON(), std::nullopt,
         std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Cleared for each case; a path left from the case before would hide a store that was not
        // called.
        stored = {};
        client->reply = item.reply;
        // A new number for each case makes this job the current one. Reusing a number after
        // another begin() would end in cancel.
        GenerationJob job(*client, jobs, jobs.begin());
        EXPECT_EQ(generateImage(job, item.withTaskID), item.error);
        EXPECT_EQ(stored.path, item.path);
        EXPECT_EQ(stored.taskID, item.taskID);
    }
    // Every generation went to the client's own service.
    EXPECT_EQ(client->sentTo, std::vector<std::string>(cases.size(), "https://ai.example/ko/test/generate/"));
}

TEST_F(GenerationJobTest, SeveralResultsNeedAListOfPathsAndATask) {
    struct Case {
        const char* name;
        KOServices::Dictionary reply;
        std::optional<KOServicesError> error;
        std::optional<std::vector<std::string>> paths;
        std::optional<std::string> taskID;
    };
    const std::vector<std::string> two = {"r/1.png", "r/2.png"};
    // Mirrors the single-result cases: the list is stored before the task id is checked, so a
    // missing task leaves both paths in place. A lone path given as text is refused, not treated
    // as a list of one.
    for (const auto& item : std::vector<Case>{
             {"paths and task", {{"image_url", two}, {"task_id", "t2"}}, std::nullopt, two, "t2"},
             {"task missing", {{"image_url", two}}, KOServicesError::serviceError(), two, std::nullopt},
             {"one path as text",
              {{"image_url", "r/1.png"}, {"task_id", "t2"}},
              KOServicesError::invalidJSON(),
              std::nullopt,
              std::nullopt},
             {"empty reply", KOServices::Dictionary::object(), KOServicesError::invalidJSON(), std::nullopt,
              std::nullopt},
         }) {
        SCOPED_TRACE(item.name);
        stored = {};
        client->reply = item.reply;
        GenerationJob job(*client, jobs, jobs.begin());
        auto error = errorOf([&] {
            auto paths = job.generateResults(
                form, [this](const std::vector<std::string>& value) { stored.paths = value; },
                [this](const std::string& value) { stored.taskID = value; });
            EXPECT_EQ(stored.paths, paths);
        });
        EXPECT_EQ(error, item.error);
        EXPECT_EQ(stored.paths, item.paths);
        EXPECT_EQ(stored.taskID, item.taskID);
    }
}

TEST_F(GenerationJobTest, ASupersededOrCancelledJobSendsAndStoresNothing) {
    client->reply = {{"image_url", "r/1.png"}, {"task_id", "t1"}};
    // The second begin() makes `older` stale before its job has done anything.
    const auto older = jobs.begin();
    jobs.begin();
    GenerationJob superseded(*client, jobs, older);
    EXPECT_EQ(generateImage(superseded, true), KOServicesError::cancel());

    bool cancelled = true;
    // This job holds the newest number, so only its own check can stop it. The lambda reads
    // `cancelled` by reference, which lets the test switch the check off later for the same job.
    GenerationJob flagged(*client, jobs, jobs.begin(), [&] {
        if (cancelled)
            throw KOServicesError::cancel();
    });
    EXPECT_EQ(generateImage(flagged, true), KOServicesError::cancel());
    // Covers both jobs above: each was stopped before the request, not merely before the stores.
    EXPECT_TRUE(client->sentTo.empty());
    EXPECT_FALSE(stored.path);
    EXPECT_FALSE(stored.taskID);

    // The same job object now runs through, so the check is asked anew on each run and an earlier
    // cancel is not remembered.
    cancelled = false;
    EXPECT_EQ(generateImage(flagged, true), std::nullopt);
    EXPECT_EQ(stored.taskID, "t1");
}

TEST_F(GenerationJobTest, AJobSupersededWhileTheServerWorkedKeepsTheNewerJobsFields) {
    // The reply arrives after a newer job began: the older job's result must not land.
    class LateClient : public ScriptedClient {
    public:
        JobRunner* jobs{nullptr};
        Dictionary requestKOService(const std::string& url, const Dictionary& parameters,
                                    bool report) override {
            // Begins a newer job from inside the request, the point at which the older one has
            // passed its first check and is waiting for its reply.
            jobs->begin();
            return ScriptedClient::requestKOService(url, parameters, report);
        }
    };
    auto late = std::make_shared<LateClient>();
    late->jobs = &jobs;
    // A complete reply, so nothing but the check after the request can keep these values out of
    // `stored`.
    late->reply = {{"image_url", "r/1.png"}, {"task_id", "t1"}};
    GenerationJob job(*late, jobs, jobs.begin());
    EXPECT_EQ(generateImage(job, true), KOServicesError::cancel());
    EXPECT_FALSE(stored.path);
    EXPECT_FALSE(stored.taskID);
}

TEST_F(GenerationJobTest, AClientWithoutARunnerStoresAtOnce) {
    client->reply = {{"image_url", "r/9.png"}};
    // Without a runner there is no job number to become stale, so check() has nothing to refuse
    // and the path is stored directly.
    GenerationJob job(*client);
    EXPECT_NO_THROW(job.check());
    EXPECT_EQ(generateImage(job, false), std::nullopt);
    EXPECT_EQ(stored.path, "r/9.png");
}

TEST_F(GenerationJobTest, AFailureReachesTheCompletionAndTracksItsContentOnce) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<KOServicesError> error;
        std::vector<std::string> tracked;
    };
    // Both kinds of cancellation come back as cancel() and track nothing, since stopping a job is
    // not a failure to count. An exception of an unrelated type gives no KOServicesError and no
    // content, so an empty result here means "not one of ours", not success.
    for (const auto& item : std::vector<Case>{
             {"service",
              std::make_exception_ptr(KOServicesError::serviceError()),
              KOServicesError::serviceError(),
              {"ServerError"}},
             {"empty input",
              std::make_exception_ptr(KOServicesError::inputEmpty(KOServicesError::InputEmpty::source)),
              KOServicesError::inputEmpty(KOServicesError::InputEmpty::source),
              {"UploadError"}},
             {"cancel", std::make_exception_ptr(KOServicesError::cancel()), KOServicesError::cancel(), {}},
             {"task cancelled",
              std::make_exception_ptr(core::CancellationError()),
              KOServicesError::cancel(),
              {}},
             {"other", std::make_exception_ptr(std::runtime_error("boom")), std::nullopt, {}},
         }) {
        SCOPED_TRACE(item.name);
        // A list and not a single string, so that content tracked twice for one failure is
        // noticed.
        std::vector<std::string> tracked;
        auto error =
            GenerationJob::failure(item.failure, [&](std::string content) { tracked.push_back(content); });
        EXPECT_EQ(error, item.error);
        EXPECT_EQ(tracked, item.tracked);
    }
}

} // namespace
} // namespace aiservices
