#pragma once

// The workers one part of the app keeps for its requests, with the ceilings its requests need: a request
// takes an idle worker, or starts one, and gives it back for the next while it is usable (kept idle, as many
// as the settings say); a session (a document loaded once, then asked again and again) takes a worker of its
// own and never gives it back. A part that will make requests soon starts workers ahead (startAhead), so that
// its first request does not wait for one to start. Any thread.
//
// A worker starts for the kinds of the pool's requests only (Settings::kinds): it warms up their libraries
// and no others, and refuses a request of another kind.
//
// A worker kept idle for Settings::idleSeconds without a request is ended, and with it the buffers kept for
// it (Worker::keepBuffer), which it and this process both map: an idle app holds no worker it is not using.
// The time is the main run loop's clock (core::RunLoop::main()): the worker leaves the pool on the main
// thread in a turn of that loop, so that a test moves it with a manual clock, and is ended and reaped on a
// global queue.

#include <sandbox/Ceilings.h>
#include <sandbox/Kind.h>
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
    // Half a minute: a menu or a list opened again soon after finds its workers, and a worker's start (some
    // 20 to 30 ms of CPU) is paid again only after a pause long enough for the app to have been left.
    static constexpr double kIdleSeconds = 30;

    struct Settings {
        // Idle workers kept for the next requests.
        std::size_t idleWorkers{2};
        Ceilings ceilings;
        // The kinds of the pool's requests, which its workers warm up and serve; every kind when empty.
        std::vector<Kind> kinds{};
        // How long a worker stays idle without a request before it is ended.
        double idleSeconds{kIdleSeconds};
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
    // The idle workers, for tests.
    std::vector<pid_t> idlePids() const;

    // For tests: another program (with its arguments) in place of the worker; nothing restores the worker.
    // Ends the idle workers; a worker busy meanwhile is not kept after.
    struct Replacement {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    void replaceProgramForTesting(std::optional<Replacement> replacement);

private:
    struct Idle {
        std::unique_ptr<Worker> worker;
        // Names it for its timer, the run loop's item that ends it (0: none).
        std::uint64_t serial{0};
        std::uint64_t timer{0};
    };
    // What an idle worker's timer finds the pool through; the pool lets it go before it is destroyed.
    struct Anchor {
        std::mutex mutex;
        WorkerPool* pool{nullptr};
    };

    // A new worker of the current program; `programs` tells which program that was.
    std::unique_ptr<Worker> startWorker(std::uint64_t* programs);
    // Takes an idle worker with room for `limits` (ending those without), when there is one.
    std::unique_ptr<Worker> takeIdle(const Limits* limits, std::uint64_t* programs);
    // Keeps `worker` idle when there is room and it runs the current program (else it is ended); true when
    // kept. Under the lock.
    bool keepIdleLocked(std::unique_ptr<Worker>& worker, std::uint64_t programs);
    // Takes every idle worker out (their timers cancelled), to be ended. Under the lock.
    std::vector<Idle> takeAllIdleLocked();
    // Ends the idle worker `serial` on a global queue, when it is still idle: its timer ran.
    void endIdleWorker(std::uint64_t serial);

    const Settings m_settings;
    // The worker program's arguments: the kinds it serves.
    const std::vector<std::string> m_arguments;
    // The process that made the pool: a process forked from it (a test's child) schedules no timers, as the
    // run loop's lock may have been held by a thread that did not come with it.
    const pid_t m_owner;
    const std::shared_ptr<Anchor> m_anchor;
    mutable std::mutex m_mutex;
    std::vector<Idle> m_idle;
    std::uint64_t m_idleSerial{0};
    std::optional<Replacement> m_replacement;
    // Counts the program's replacements: a worker started before one is not kept after it.
    std::uint64_t m_programs{0};
};

} // namespace sandbox
