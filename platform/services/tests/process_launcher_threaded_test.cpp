/*
 * Starts real child processes from small scripts and checks what they received, how their end is
 * reported and what they printed. Two kinds of time are in play: the scripts run in real time,
 * while the run loop's clock is manual and moves only when a test advances it. Results come back
 * through the main run loop, so a test has to pump it before it can see one.
 */
#include "support/ScriptFolder.h"

#include <services/ProcessLauncher.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using services::ProcessResult;

class ProcessLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<core::ManualClock>();
        core::RunLoop::main().setClock(clock);
    }
    void TearDown() override { core::RunLoop::main().drainMain(); }

    // Launches and waits (in real time, pumping the run loop) for the result.
    std::optional<ProcessResult> run(services::ProcessLauncher& launcher,
                                     std::vector<std::string> arguments) {
        // Stays empty when no result arrives within the 20 seconds below, which is why callers
        // assert on it before they read it.
        std::optional<ProcessResult> result;
        // The callback sees this flag by reference. It turns false only after launch() has
        // returned, so a result delivered from within the call is caught.
        bool inCall = true;
        launcher.launch(std::move(arguments), [&](const ProcessResult& r) {
            EXPECT_FALSE(inCall) << "reported inside the call";
            EXPECT_TRUE(core::RunLoop::isMainThread());
            EXPECT_FALSE(result) << "reported twice";
            result = r;
        });
        inCall = false;
        core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20);
        return result;
    }

    std::shared_ptr<core::ManualClock> clock;
    ScriptFolder tools;
};

TEST_F(ProcessLauncherTest, EveryArgumentArrivesWholeAndNothingGoesThroughAShell) {
    tools.addRecorder("opener");
    // Three of the arguments below would create this file if a shell ever interpreted them, so its
    // absence at the end shows that they stayed plain text.
    const auto marker = tools.path() / "pwned";
    const std::vector<std::string> arguments{
        "two words",
        "it's \"quoted\"",
        "a; touch '" + marker.string() + "'",
        "$(touch '" + marker.string() + "')",
        "`touch '" + marker.string() + "'`",
        "| cat > /dev/null &",
        "*",
        "",
        "-v",
        tools.path().string(), // a folder whose name holds a space
        "Grüße 写真",
    };
    // The recorder keeps the command line it was asked for and passes it on to the launcher that
    // really spawns, so both ends of one call can be compared.
    auto recording = std::make_shared<services::RecordingProcessLauncher>();
    recording->setForwardTo(std::make_shared<services::SpawnProcessLauncher>());
    std::vector<std::string> call{(tools.path() / "opener").string()};
    call.insert(call.end(), arguments.begin(), arguments.end());

    auto result = run(*recording, call);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->succeeded()) << result->reason;
    EXPECT_EQ(recording->calls(), std::vector<std::vector<std::string>>{call});
    // The script ends each argument with a NUL byte, so the empty string comes back as an entry of
    // its own and eleven arguments return as eleven. The program's path is not among them, hence
    // the comparison with `arguments` and not `call`.
    EXPECT_EQ(tools.arguments("opener"), arguments);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Launched programs read from the null device, never from our terminal or pipes.
    EXPECT_EQ(tools.standardInput("opener"), "/dev/null");
}

TEST_F(ProcessLauncherTest, ExitStatusesAndStartFailuresAreReported) {
    tools.addRecorder("ok", 0);
    tools.addRecorder("fails", 3);
    // Must be in place before the bare names below are launched; the old value returns when the
    // test ends.
    ScopedEnvironment path("PATH", tools.pathFirst());
    services::SpawnProcessLauncher launcher;

    auto ok = run(launcher, {"ok"}); // found on PATH
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->succeeded());
    auto fails = run(launcher, {"fails", "x"});
    ASSERT_TRUE(fails);
    EXPECT_EQ(fails->outcome, ProcessResult::Outcome::Exited);
    EXPECT_EQ(fails->exitCode, 3);
    EXPECT_FALSE(fails->succeeded());
    auto missing = run(launcher, {"no-such-program-here"});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->outcome, ProcessResult::Outcome::NotStarted);
    // An empty command line has no program to start, yet it is still answered through the
    // callback, after the call, like the other failures.
    auto empty = run(launcher, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->outcome, ProcessResult::Outcome::NotStarted);

    EXPECT_TRUE(launcher.isAvailable("ok"));
    EXPECT_FALSE(launcher.isAvailable("no-such-program-here"));
    EXPECT_TRUE(launcher.isAvailable((tools.path() / "fails").string()));
}

TEST_F(ProcessLauncherTest, AProgramStillRunningAtTheLimitIsReportedAsFailed) {
    tools.addRecorder("slow", 0, 1);
    services::SpawnProcessLauncher launcher;
    launcher.setTimeLimit(10);
    std::vector<ProcessResult> results;
    // Launched directly because run() waits in real time and would never move the manual clock to
    // the limit.
    launcher.launch({(tools.path() / "slow").string()},
                    [&](const ProcessResult& r) { results.push_back(r); });
    core::RunLoop::main().runTurns(2);
    clock->advance(9.5);
    core::RunLoop::main().runTurns(1);
    EXPECT_TRUE(results.empty());
    // 9.5 + 0.5 makes exactly 10, so the limit takes effect when it is reached, not only once it
    // is passed. The script sleeps for one real second and is meant to be still running here.
    clock->advance(0.5);
    core::RunLoop::main().runTurns(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_FALSE(results[0].succeeded());
    // Its real end later reports nothing more.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return tools.finished("slow"); }, 10));
    // The script writes its marker just before it exits, so half a second more is allowed for a
    // late second report. Running out of time is the expected outcome, so the return value is not
    // checked.
    core::RunLoop::main().runUntil([&] { return results.size() > 1; }, 0.5);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(ProcessLauncherTest, OutputQueriesReturnWhatTheProgramPrinted) {
    tools.addPrinter("answer", "mail.desktop\n");
    tools.addRecorder("fails", 1);
    services::SpawnProcessLauncher launcher;
    EXPECT_EQ(launcher.output({(tools.path() / "answer").string(), "query"}, 5), "mail.desktop\n");
    // A program that ran but exited with 1 gives no value at all, which is distinct from an empty
    // output.
    EXPECT_EQ(launcher.output({(tools.path() / "fails").string()}, 5), std::nullopt);
    EXPECT_EQ(launcher.output({"no-such-program-here"}, 5), std::nullopt);
}

} // namespace
