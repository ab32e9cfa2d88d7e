#pragma once

// The workers one part of the app keeps for its requests, with the ceilings its requests need: a request
// takes an idle worker, or starts one, and gives it back for the next while it is usable (kept idle, as many
// as the settings say); a session (a document loaded once, then asked again and again) takes a worker of its
// own and never gives it back. A part that will make requests soon starts workers ahead (startAhead), so that
// its first request does not wait for one to start. Any thread.

#include <sandbox/Ceilings.h>
#include <sandbox/Worker.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sandbox {

class WorkerPool {
public:
    struct Settings {
        // Idle workers kept for the next requests.
        std::size_t idleWorkers{2};
        Ceilings ceilings;
    };
    explicit WorkerPool(const Settings& settings);
    // Ends and reaps the idle workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The worker program, beside this library.
    static std::filesystem::path workerProgram();

    struct Result {
        // Nothing when no worker could be started (the program is missing).
        std::optional<Worker::Reply> reply;
        // The worker that did the request (0 when none was started).
        pid_t pid{0};
    };
    // Does `request` in an idle worker, else in a new one (see Worker::call).
    Result call(const Worker::Request& request, const Worker::Take& take);
    // Settles, for the worker that took it, what a request leaves to the worker: where its output goes (a
    // buffer that worker keeps) and what the worker's buffers add to its limits.
    using Place = std::function<void(Worker& worker, Worker::Request& request)>;
    // As call, with `place` run on the request in the worker that does it.
    Result call(Worker::Request request, const Worker::Take& take, const Place& place);
    // A worker of the caller's own, for a session: an idle one, else a new one; null when none can start.
    std::unique_ptr<Worker> take();
    // Starts a worker and keeps it idle, unless the settings' number are idle already. The worker loads its
    // libraries and enters its sandbox after this returns. The worker started (0 when none was).
    pid_t startAhead();
    // Ends and reaps the idle workers.
    void endIdle();

    // For tests: another program (with its arguments) in place of the worker; nothing restores the worker.
    // Ends the idle workers; a worker busy meanwhile is not kept after.
    struct Replacement {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    void replaceProgramForTesting(std::optional<Replacement> replacement);

private:
    // A new worker of the current program; `programs` tells which program that was.
    std::unique_ptr<Worker> startWorker(std::uint64_t* programs);
    // Takes an idle worker with room for `limits` (ending those without), when there is one.
    std::unique_ptr<Worker> takeIdle(const Limits* limits, std::uint64_t* programs);
    // Keeps `worker` idle when there is room and it runs the current program (else it is ended).
    void keepIdle(std::unique_ptr<Worker> worker, std::uint64_t programs);

    const Settings m_settings;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Worker>> m_idle;
    std::optional<Replacement> m_replacement;
    // Counts the program's replacements: a worker started before one is not kept after it.
    std::uint64_t m_programs{0};
};

} // namespace sandbox
