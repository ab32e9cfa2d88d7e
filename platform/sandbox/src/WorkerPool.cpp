/*
 * Runs each request on a separate worker process, reusing an idle one where possible and starting
 * one otherwise. A call takes a worker out of the idle list, uses it without holding a lock and
 * then offers it back; a worker that isn't kept ends with its last owner. `m_mutex` guards the
 * idle list, the replacement program and the program number, while the anchor's own mutex guards
 * the pointer through which timers reach the pool. A timer takes the anchor's mutex first and
 * `m_mutex` second.
 */
#include <sandbox/WorkerPool.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace sandbox {

namespace {

// The worker program's arguments for `kinds`: their numbers.
std::vector<std::string> argumentsFor(const std::vector<Kind>& kinds) {
    std::vector<std::string> arguments;
    for (const Kind kind : kinds)
        arguments.push_back(std::to_string(std::uint32_t(kind)));
    return arguments;
}

} // namespace

WorkerPool::WorkerPool(const Settings& settings)
    : m_settings(settings), m_arguments(argumentsFor(settings.kinds)), m_owner(::getpid()),
      m_anchor(std::make_shared<Anchor>()) {
    m_anchor->pool = this;
}

WorkerPool::~WorkerPool() {
    {
        // Waits for a timer that is ending a worker now; the later ones find no pool.
        const std::lock_guard lock(m_anchor->mutex);
        m_anchor->pool = nullptr;
    }
    endIdle();
}

std::filesystem::path WorkerPool::workerProgram() {
    Dl_info info{};
    // `dladdr` names the binary this function was loaded from, so the worker is looked for beside
    // it, whatever the current directory: `/a/lib/x.so` gives `/a/lib/corvane-worker`.
    if (dladdr(reinterpret_cast<void*>(&WorkerPool::workerProgram), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path() / "corvane-worker";
    return {};
}

std::unique_ptr<Worker> WorkerPool::startWorker(std::uint64_t* programs) {
    std::optional<Replacement> replacement;
    {
        // The replacement and the number are read under one lock, so that they belong together;
        // the start itself runs unlocked. If the program is replaced meanwhile, say from number 3
        // to 4, `keepIdleLocked` turns this worker away.
        const std::lock_guard lock(m_mutex);
        replacement = m_replacement;
        *programs = m_programs;
    }
    return replacement ? Worker::start(replacement->program, replacement->arguments, m_settings.ceilings)
                       : Worker::start(workerProgram(), m_arguments, m_settings.ceilings);
}

std::unique_ptr<Worker> WorkerPool::takeIdle(const Limits* limits, std::uint64_t* programs) {
    // Declared before the lock and so destroyed after it: rejected workers end without holding up
    // other threads.
    std::vector<std::unique_ptr<Worker>> ending;
    const std::lock_guard lock(m_mutex);
    *programs = m_programs;
    while (!m_idle.empty()) {
        Idle idle = std::move(m_idle.back());
        m_idle.pop_back();
        if (idle.timer != 0)
            core::RunLoop::main().cancelScheduled(idle.timer);
        // Idle workers started by a process this one was forked from are not this one's to use or end
        // (their destructor leaves them be); one whose life's CPU is nearly spent is ended.
        if (idle.worker->usable() && (!limits || idle.worker->hasRoomFor(*limits)))
            return std::move(idle.worker);
        ending.push_back(std::move(idle.worker));
    }
    return nullptr;
}

// The caller holds `m_mutex`. On false `worker` is untouched and still the caller's to end; on
// true it has been moved from.
bool WorkerPool::keepIdleLocked(std::unique_ptr<Worker>& worker, std::uint64_t programs) {
    if (!worker->usable() || m_programs != programs || m_idle.size() >= m_settings.idleWorkers)
        return false;
    Idle idle{std::move(worker), ++m_idleSerial, 0};
    if (::getpid() == m_owner) {
        core::RunLoop& loop = core::RunLoop::main();
        // The closure holds the anchor rather than the pool, which may be gone when it runs. Each
        // stay has its own serial: a worker kept as 5, taken and kept again as 6 can't be ended by
        // a late timer for 5.
        idle.timer =
            loop.schedule(loop.now() + m_settings.idleSeconds, [anchor = m_anchor, serial = idle.serial] {
                const std::lock_guard lock(anchor->mutex);
                if (anchor->pool)
                    anchor->pool->endIdleWorker(serial);
            });
    }
    // The most recently used is taken first, so that the others' time runs out.
    m_idle.push_back(std::move(idle));
    return true;
}

std::vector<WorkerPool::Idle> WorkerPool::takeAllIdleLocked() {
    std::vector<Idle> taken;
    taken.swap(m_idle);
    for (const Idle& idle : taken) {
        if (idle.timer != 0)
            core::RunLoop::main().cancelScheduled(idle.timer);
    }
    return taken;
}

void WorkerPool::endIdleWorker(std::uint64_t serial) {
    // Shared, because a closure holding a `unique_ptr` could not be copied.
    std::shared_ptr<Worker> ending;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_idle.begin(), m_idle.end(),
                                        [serial](const Idle& idle) { return idle.serial == serial; });
        // The worker was taken or ended before this timer got the lock.
        if (found == m_idle.end())
            return;
        ending = std::move(found->worker);
        m_idle.erase(found);
    }
    // Ended and reaped off the main thread: waiting for a worker's end, the pages of its buffers freed,
    // takes some 25 ms after a 12-MP picture, more than a frame.
    core::DispatchQueue::global().async([ending = std::move(ending)]() mutable { ending.reset(); });
}

WorkerPool::Result WorkerPool::call(const Worker::Request& request, const Worker::Take& take) {
    return call(request, take, {});
}

WorkerPool::Result WorkerPool::call(Worker::Request request, const Worker::Take& take, const Place& place) {
    std::uint64_t programs = 0;
    std::unique_ptr<Worker> worker = takeIdle(&request.limits, &programs);
    if (!worker) {
        worker = startWorker(&programs);
        if (!worker)
            return {};
    }
    if (place)
        place(*worker, request);
    Result result{worker->call(request, take), worker->pid()};
    {
        // One not kept is ended after the lock is let go.
        const std::lock_guard lock(m_mutex);
        keepIdleLocked(worker, programs);
    }
    return result;
}

// The worker leaves the pool for good and belongs to the caller; null if none could be started.
std::unique_ptr<Worker> WorkerPool::take() {
    std::uint64_t programs = 0;
    std::unique_ptr<Worker> worker = takeIdle(nullptr, &programs);
    return worker ? std::move(worker) : startWorker(&programs);
}

pid_t WorkerPool::startAhead() {
    {
        std::vector<Idle> ending;
        const std::lock_guard lock(m_mutex);
        // Unusable workers are removed before counting. With room for one, a single dead worker
        // would otherwise fill the pool and nothing would be started.
        for (auto idle = m_idle.begin(); idle != m_idle.end();) {
            if (idle->worker->usable()) {
                ++idle;
                continue;
            }
            if (idle->timer != 0)
                core::RunLoop::main().cancelScheduled(idle->timer);
            ending.push_back(std::move(*idle));
            idle = m_idle.erase(idle);
        }
        if (m_idle.size() >= m_settings.idleWorkers)
            return 0;
    }
    std::uint64_t programs = 0;
    std::unique_ptr<Worker> worker = startWorker(&programs);
    if (!worker)
        return 0;
    // Read now, since keeping the worker empties the pointer.
    const pid_t pid = worker->pid();
    const std::lock_guard lock(m_mutex);
    // Checks the room again, as another thread may have filled it during the start.
    return keepIdleLocked(worker, programs) ? pid : 0;
}

void WorkerPool::endIdle() {
    std::vector<Idle> ending;
    const std::lock_guard lock(m_mutex);
    ending = takeAllIdleLocked();
}

std::vector<pid_t> WorkerPool::idlePids() const {
    const std::lock_guard lock(m_mutex);
    std::vector<pid_t> pids;
    for (const Idle& idle : m_idle)
        pids.push_back(idle.worker->pid());
    return pids;
}

void WorkerPool::replaceProgramForTesting(std::optional<Replacement> replacement) {
    std::vector<Idle> ending;
    const std::lock_guard lock(m_mutex);
    m_replacement = std::move(replacement);
    // Workers out on a call still carry the old number, so they are not kept when they come back.
    ++m_programs;
    ending = takeAllIdleLocked();
}

} // namespace sandbox
