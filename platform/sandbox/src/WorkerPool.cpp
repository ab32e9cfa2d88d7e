#include <sandbox/WorkerPool.h>

#include <dlfcn.h>

#include <utility>

namespace sandbox {

WorkerPool::WorkerPool(const Settings& settings) : m_settings(settings) {}

WorkerPool::~WorkerPool() {
    endIdle();
}

std::filesystem::path WorkerPool::workerProgram() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&WorkerPool::workerProgram), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path() / "corvane-worker";
    return {};
}

std::unique_ptr<Worker> WorkerPool::startWorker(std::uint64_t* programs) {
    std::optional<Replacement> replacement;
    {
        const std::lock_guard lock(m_mutex);
        replacement = m_replacement;
        *programs = m_programs;
    }
    return replacement ? Worker::start(replacement->program, replacement->arguments, m_settings.ceilings)
                       : Worker::start(workerProgram(), {}, m_settings.ceilings);
}

std::unique_ptr<Worker> WorkerPool::takeIdle(const Limits* limits, std::uint64_t* programs) {
    std::vector<std::unique_ptr<Worker>> ending;
    const std::lock_guard lock(m_mutex);
    *programs = m_programs;
    while (!m_idle.empty()) {
        std::unique_ptr<Worker> worker = std::move(m_idle.back());
        m_idle.pop_back();
        // Idle workers started by a process this one was forked from are not this one's to use or end
        // (their destructor leaves them be); one whose life's CPU is nearly spent is ended.
        if (worker->usable() && (!limits || worker->hasRoomFor(*limits)))
            return worker;
        ending.push_back(std::move(worker));
    }
    return nullptr;
}

void WorkerPool::keepIdle(std::unique_ptr<Worker> worker, std::uint64_t programs) {
    if (!worker->usable())
        return;
    const std::lock_guard lock(m_mutex);
    if (m_programs != programs || m_idle.size() >= m_settings.idleWorkers)
        return;
    m_idle.push_back(std::move(worker));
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
    keepIdle(std::move(worker), programs);
    return result;
}

std::unique_ptr<Worker> WorkerPool::take() {
    std::uint64_t programs = 0;
    std::unique_ptr<Worker> worker = takeIdle(nullptr, &programs);
    return worker ? std::move(worker) : startWorker(&programs);
}

pid_t WorkerPool::startAhead() {
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_idle, [](const auto& worker) { return !worker->usable(); });
        if (m_idle.size() >= m_settings.idleWorkers)
            return 0;
    }
    std::uint64_t programs = 0;
    std::unique_ptr<Worker> worker = startWorker(&programs);
    if (!worker)
        return 0;
    const pid_t pid = worker->pid();
    {
        const std::lock_guard lock(m_mutex);
        if (m_programs == programs && m_idle.size() < m_settings.idleWorkers) {
            m_idle.push_back(std::move(worker));
            return pid;
        }
    }
    return 0;
}

void WorkerPool::endIdle() {
    std::vector<std::unique_ptr<Worker>> ending;
    const std::lock_guard lock(m_mutex);
    ending.swap(m_idle);
}

void WorkerPool::replaceProgramForTesting(std::optional<Replacement> replacement) {
    std::vector<std::unique_ptr<Worker>> ending;
    const std::lock_guard lock(m_mutex);
    m_replacement = std::move(replacement);
    ++m_programs;
    ending.swap(m_idle);
}

} // namespace sandbox
