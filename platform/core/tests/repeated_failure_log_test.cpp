/*
 * Checks how repeated failure reports are thinned out. A message is written the first time; after
 * that it needs both a later round than its last line and at least 60 seconds since that line.
 * Repeats held back are counted and the count is added to the next line written. Time comes from
 * the manual clock, and the lines are read back from a real log file.
 */
#include <core/Logger.h>
#include <core/RepeatedFailureLog.h>

#include <testkit/ManualClockTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using core::RepeatedFailureLog;

// Sends the logger to a file of its own for each test. TearDown undoes SetUp in reverse, closing
// the file before the folder member is destroyed.
class RepeatedFailureLogTest : public testkit::ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        core::Logger::setStandardErrorEnabled(false);
        ASSERT_TRUE(core::Logger::setLogFile(path));
    }
    void TearDown() override {
        core::Logger::closeLogFile();
        core::Logger::setStandardErrorEnabled(true);
        ManualClockTest::TearDown();
    }

    // Closes the log before reading it, so later reports would no longer reach the file: call it
    // once, after the last report.
    std::vector<std::string> lines() {
        core::Logger::closeLogFile();
        std::ifstream in(path);
        std::vector<std::string> all;
        // Drops what precedes the first " [", leaving the line to start at its level. Without a
        // match, npos + 1 wraps to 0 and the whole line is kept.
        for (std::string line; std::getline(in, line);)
            all.push_back(line.substr(line.find(" [") + 1));
        return all;
    }

    // Must stay above path, whose initializer uses it.
    const testkit::TemporaryFolder folder;
    const std::filesystem::path path = folder / "APP.log";
};

TEST_F(RepeatedFailureLogTest, ARepeatWaitsForALaterRoundAndAMinuteAndIsCounted) {
    struct Step {
        std::string name;
        double advance;
        std::string message;
        std::uint64_t round;
        bool written;
    };
    RepeatedFailureLog log;
    // "no ad" is written at 0 s in round 1. It is held back at 0, 30 and 59.5 s, then written at
    // 60 s in round 3 with "3 more". At 160 s round 3 is still the round of its last line, so it
    // waits for round 4. "no host" keeps its own round, time and count throughout.
    for (const auto& step : {
             Step{"first time", 0, "no ad", 1, true},
             Step{"same round", 0, "no ad", 1, false},
             Step{"later round within the minute", 30, "no ad", 2, false},
             Step{"another message is its own", 0, "no host", 2, true},
             Step{"just short of a minute", 29.5, "no ad", 3, false},
             Step{"a minute after its last line", 0.5, "no ad", 3, true},
             Step{"the round of its last line, long after", 100, "no ad", 3, false},
             Step{"the next round", 0, "no ad", 4, true},
             Step{"the other message, long after", 0, "no host", 2, false},
             Step{"the other message in a later round", 0, "no host", 5, true},
         }) {
        SCOPED_TRACE(step.name);
        advance(step.advance);
        EXPECT_EQ(log.report(step.message, step.round, {"ads/Banner.cpp", "load()", 7}), step.written);
    }
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[ERROR] ads/Banner.cpp:7 load(): no ad",
                           "[ERROR] ads/Banner.cpp:7 load(): no host",
                           "[ERROR] ads/Banner.cpp:7 load(): no ad (3 more since its last line)",
                           "[ERROR] ads/Banner.cpp:7 load(): no ad (1 more since its last line)",
                           "[ERROR] ads/Banner.cpp:7 load(): no host (1 more since its last line)",
                       }));
}

TEST_F(RepeatedFailureLogTest, LinesAreWrittenAtTheLevelGiven) {
    RepeatedFailureLog log(core::LogLevel::Debug);
    EXPECT_TRUE(log.report("HTTP GET to res.example failed", 1, {"HttpClient.cpp", "complete()", 9}));
    // The round is later but the clock has not moved, so the minute is still missing.
    EXPECT_FALSE(log.report("HTTP GET to res.example failed", 2, {"HttpClient.cpp", "complete()", 9}));
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "[DEBUG] HttpClient.cpp:9 complete(): HTTP GET to res.example failed"});
}

} // namespace
