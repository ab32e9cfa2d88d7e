/*
 * Checks the analytics services, above all what happens when several threads use them, and the
 * crash reporter's notice. The JSON lines tests write to a temporary folder and read the file
 * back, including from six threads at once and from a child process that exits while still
 * logging. The other tests swap the process-wide service or send the log to a file, so they put
 * those settings back before they end.
 */
#include <services/Analytics.h>
#include <services/CrashReporter.h>
#include <services/JsonLinesAnalytics.h>
#include <services/RecordingAnalytics.h>

#include <testkit/TemporaryFolder.h>

#include <core/FileManager.h>
#include <core/Logger.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using services::AnalyticsParameters;
using services::JsonLinesAnalytics;
using services::RecordingAnalytics;

using testkit::TemporaryFolder;

// Reads a text file line by line. A file that cannot be opened gives an empty list, so callers
// compare the count before they index.
std::vector<std::string> lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

TEST(JsonLinesAnalyticsTest, EachEventIsOneJsonLineWithNameParametersAndTime) {
    TemporaryFolder folder;
    JsonLinesAnalytics analytics(folder / "Analytics.jsonl");
    analytics.logEvent("SaveClick_New", {{"Content", "Create_Save"}});
    analytics.logEvent("AI_ExpandPV", {{"Content", "EditPage"},
                                       {"count", 3},
                                       {"ratio", 0.5},
                                       {"flag", true},
                                       {"list", core::PropertyValue::Array{"a", 1}},
                                       {"nested", AnalyticsParameters{{"k", "v"}}}});
    // Quotes and a line break inside a name must be escaped in the file. A raw line break would
    // split the event, and the count of three below would fail.
    analytics.logEvent("Ünïcode \"quoted\"\nname", {});

    auto written = lines(folder / "Analytics.jsonl");
    ASSERT_EQ(written.size(), 3u);
    std::vector<nlohmann::json> events;
    for (const auto& line : written)
        events.push_back(nlohmann::json::parse(line));
    EXPECT_EQ(events[0]["name"], "SaveClick_New");
    EXPECT_EQ(events[0]["parameters"], (nlohmann::json{{"Content", "Create_Save"}}));
    // In nlohmann's braces {"a", 1} becomes an array, while a list of pairs that start with a
    // string becomes an object. That is how "list" and "nested" get different shapes here.
    EXPECT_EQ(events[1]["parameters"], (nlohmann::json{{"Content", "EditPage"},
                                                       {"count", 3},
                                                       {"ratio", 0.5},
                                                       {"flag", true},
                                                       {"list", {"a", 1}},
                                                       {"nested", {{"k", "v"}}}}));
    EXPECT_EQ(events[2]["name"], "Ünïcode \"quoted\"\nname");
    EXPECT_EQ(events[2]["parameters"], nlohmann::json::object());
    // The time must have exactly three digits of milliseconds and end in Z. regex_match covers the
    // whole string, so extra text would fail too.
    std::regex utc(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    for (const auto& event : events)
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(), utc)) << event["time"];
}

TEST(JsonLinesAnalyticsTest, LinesFromManyThreadsNeverInterleave) {
    TemporaryFolder folder;
    JsonLinesAnalytics analytics(folder / "Analytics.jsonl");
    constexpr int threads = 6, perThread = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                analytics.logEvent("Event" + std::to_string(t),
                                   {{"Content", std::string(200, char('a' + t))}});
        });
    }
    for (auto& worker : workers)
        worker.join();
    auto written = lines(folder / "Analytics.jsonl");
    ASSERT_EQ(written.size(), std::size_t(threads * perThread));
    std::map<std::string, int> counts;
    for (const auto& line : written) {
        // With exceptions turned off a broken line gives a discarded value, so the test can print
        // that line instead of ending in a parse error.
        auto event = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(event.is_discarded()) << line;
        ++counts[event["name"].get<std::string>()];
    }
    // The total of 300 lines could hide a lost event beside a doubled one; 50 for each of the six
    // names rules that out.
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(counts["Event" + std::to_string(t)], perThread);
}

// A thread still logging while the process exits (as a queue's thread may when the app ends) finds
// everything an event needs alive: the child exits cleanly, which the sanitizer builds check.
TEST(JsonLinesAnalyticsTest, AThreadLoggingAsTheProcessExitsEndsCleanly) {
    TemporaryFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return from this block, or it would go on running the remaining tests as
    // a second process.
    if (child == 0) {
        // The thread holds the service as a queue's task does (the shared service's copy).
        auto analytics = std::make_shared<JsonLinesAnalytics>(folder / "Analytics.jsonl");
        // Being static, it can be used by the detached thread without a capture and is not tied to
        // this block's locals.
        static std::atomic<bool> logged{false};
        std::thread([analytics] {
            for (;;) {
                analytics->logEvent("SaveClick", {{"Content", "Edit_Save"}});
                logged = true;
            }
        }).detach();
        // Waits for the first finished event, so the thread is known to be inside its logging loop
        // when the exit begins.
        while (!logged)
            std::this_thread::yield();
        // std::exit runs the destructors of static objects while the other thread goes on logging,
        // which is the overlap under test. _exit would skip them.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal, as after a crash or an abort, fails the first half; an error code
    // fails the second.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
}

TEST(JsonLinesAnalyticsTest, AnUnwritableFileIsReportedOnce) {
    TemporaryFolder folder;
    auto log = folder / "APP.log";
    // Standard error is silenced while the expected failure is logged, and turned on again before
    // the checks.
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(log));
    // A folder stands where the file should be.
    std::filesystem::create_directory(folder / "Analytics.jsonl");
    JsonLinesAnalytics analytics(folder / "Analytics.jsonl");
    analytics.logEvent("One", {});
    analytics.logEvent("Two", {});
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);
    auto logged = lines(log);
    // Both events fail to be written, yet just one line may carry the "analytics:" mark.
    EXPECT_EQ(
        std::count_if(logged.begin(), logged.end(),
                      [](const std::string& line) { return line.find("analytics:") != std::string::npos; }),
        1);
}

TEST(RecordingAnalyticsTest, KeepsEventsInOrder) {
    RecordingAnalytics recording;
    recording.logEvent("A", {{"Content", "x"}});
    recording.logEvent("B", {});
    EXPECT_EQ(recording.names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(recording.events()[0], (RecordingAnalytics::Event{"A", {{"Content", "x"}}}));
    recording.clear();
    EXPECT_TRUE(recording.events().empty());
}

TEST(AnalyticsTest, SharedServiceIsReplaceableAndConfiguredOnce) {
    auto home = TemporaryFolder::asHome();
    auto recording = std::make_shared<RecordingAnalytics>();
    services::Analytics::setShared(recording);
    // configure() must leave a service that was set beforehand in place, or the recorder would
    // miss the event logged next.
    services::Analytics::configure();
    EXPECT_EQ(services::Analytics::shared(), recording);
    services::Analytics::shared()->logEvent("Open", {{"Content", "Open"}});
    EXPECT_EQ(recording->names(), std::vector<std::string>{"Open"});

    services::Analytics::setShared(nullptr);
    // With nothing set, configure() installs the file sink. The cast gives null for another kind
    // of service, so the assert comes before its path is read.
    services::Analytics::configure();
    auto sink = std::dynamic_pointer_cast<JsonLinesAnalytics>(services::Analytics::shared());
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->file(), core::FileManager::homeDirectory() / "Analytics.jsonl");
    EXPECT_EQ(sink->file().parent_path(), core::FileManager::documentsDirectory().parent_path());
    // A second call must keep the same object, not merely an equal one.
    services::Analytics::configure();
    EXPECT_EQ(services::Analytics::shared(), sink);
    services::Analytics::setShared(nullptr);
}

TEST(AnalyticsTest, TheSharedServiceIsNeverMissingWhileAnotherThreadReplacesIt) {
    // A report still sending on another thread while the service is taken away and set again, as a
    // recorder does when its test ends.
    auto home = TemporaryFolder::asHome();
    auto recording = std::make_shared<RecordingAnalytics>();
    std::atomic<bool> done{false};
    // The thread only counts, and the main thread judges the number after the join.
    std::atomic<int> missing{0};
    std::atomic<int> asked{0};
    std::thread sender([&] {
        while (!done) {
            if (!services::Analytics::shared())
                ++missing;
            ++asked;
        }
    });
    // The sender must be under way before the first replacement.
    while (asked == 0)
        std::this_thread::yield();
    // Each round has a moment with no service set, and 20000 rounds give the sender many chances
    // to ask in just that moment.
    for (int i = 0; i < 20000; ++i) {
        services::Analytics::setShared(nullptr);
        services::Analytics::setShared(recording);
    }
    done = true;
    // The thread uses the local counters by reference, so it has to end before they are read for
    // the result and before they go out of scope.
    sender.join();
    EXPECT_EQ(missing, 0) << "of " << asked << " asked";
    services::Analytics::setShared(nullptr);
}

TEST(CrashReporterTest, SetUpSaysOnceThatItDoesNothing) {
    TemporaryFolder folder;
    auto log = folder / "APP.log";
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(log));
    // Called twice on purpose: the log may hold one line in total, so a repeated notice or an
    // unrelated message would fail the count.
    services::CrashReporter::configure();
    services::CrashReporter::configure();
    // Closed before reading, so that the file is complete when its lines are counted.
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);
    auto logged = lines(log);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("no crash reporter"), std::string::npos);
}

} // namespace
