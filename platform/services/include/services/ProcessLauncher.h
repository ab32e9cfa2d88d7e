#pragma once

#include <services/ProcessResult.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

// Starts other programs for the desktop hand-offs. A program is started with an argument vector
// (arguments[0] is the program, looked up on PATH) and never through a shell, so spaces, quotes, ";" or
// "$(...)" inside an argument stay part of that one argument. Its standard input is the null device.
// Main thread only.
class ProcessLauncher {
public:
    using Completion = std::function<void(const ProcessResult&)>;

    virtual ~ProcessLauncher() = default;

    // Starts the program and reports how it ended once, on the main queue, never inside this call. A
    // program still running `timeLimit()` seconds of the run loop's clock after the start is reported as
    // TimedOut (and left to run).
    void launch(std::vector<std::string> arguments, Completion completion) {
        launch(std::move(arguments), m_timeLimit, std::move(completion));
    }
    // The same with a limit of this launch's own: for a program that is expected to go on running (a
    // viewer that keeps the file open), a short limit tells a program that stays from one that fails.
    virtual void launch(std::vector<std::string> arguments, double timeLimitSeconds,
                        Completion completion) = 0;

    // Runs the program to its end and returns what it wrote on its standard output, or nothing when it
    // could not start, failed, or ran longer than `timeoutSeconds` of real time (then it is killed). For
    // quick queries only: it blocks the caller.
    virtual std::optional<std::string> output(const std::vector<std::string>& arguments,
                                              double timeoutSeconds) = 0;

    // True when `program` names an executable file on PATH (nothing is started).
    virtual bool isAvailable(const std::string& program) const = 0;

    double timeLimit() const { return m_timeLimit; }
    void setTimeLimit(double seconds) { m_timeLimit = seconds; }

    // The program's launcher: a SpawnProcessLauncher until replaced.
    static std::shared_ptr<ProcessLauncher> shared();
    // Replaces it (a RecordingProcessLauncher in tests); null brings back the real one.
    static void setShared(std::shared_ptr<ProcessLauncher> launcher);

private:
    double m_timeLimit{60};
};

// Starts programs with posix_spawnp. Each running program is waited for on a thread of its own, which
// posts the result to the main queue.
class SpawnProcessLauncher final : public ProcessLauncher {
public:
    using ProcessLauncher::launch;
    void launch(std::vector<std::string> arguments, double timeLimitSeconds, Completion completion) override;
    std::optional<std::string> output(const std::vector<std::string>& arguments,
                                      double timeoutSeconds) override;
    bool isAvailable(const std::string& program) const override;
};

// A fake launcher for tests: it records every argument vector (launches and output queries alike, in
// order) and answers with scripted results, or hands the launch to a real launcher when told to (so a
// test can run a recording script). Results keep the launcher's rules (main queue, never inside the
// call).
class RecordingProcessLauncher final : public ProcessLauncher {
public:
    // Every launch ends with `result` (an exit status 0 until set).
    void setResult(ProcessResult result) { m_result = std::move(result); }
    // Output queries answer this (nothing: the query failed).
    void setOutput(std::optional<std::string> output) { m_output = std::move(output); }
    // Programs that isAvailable() reports as present; all when empty.
    void setAvailablePrograms(std::vector<std::string> programs) { m_available = std::move(programs); }
    // Launches go on to `launcher` after being recorded (null: answer with the scripted result).
    void setForwardTo(std::shared_ptr<ProcessLauncher> launcher) { m_forward = std::move(launcher); }

    const std::vector<std::vector<std::string>>& calls() const { return m_calls; }
    // The time limit of each launch, in the order of the launches.
    const std::vector<double>& timeLimits() const { return m_timeLimits; }

    using ProcessLauncher::launch;
    void launch(std::vector<std::string> arguments, double timeLimitSeconds, Completion completion) override;
    std::optional<std::string> output(const std::vector<std::string>& arguments,
                                      double timeoutSeconds) override;
    bool isAvailable(const std::string& program) const override;

private:
    ProcessResult m_result{ProcessResult::Outcome::Exited, 0, {}};
    std::optional<std::string> m_output;
    std::vector<std::string> m_available;
    std::shared_ptr<ProcessLauncher> m_forward;
    std::vector<std::vector<std::string>> m_calls;
    std::vector<double> m_timeLimits;
};

} // namespace services
