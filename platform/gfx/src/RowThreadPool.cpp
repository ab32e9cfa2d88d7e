#include "RowThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace gfx {

namespace {

// One call's parts. It lives on the caller's stack: the caller returns only once no worker is
// inside it and it is off the queue, so no worker can touch it afterwards.
struct Job {
    const std::function<void(int)>* body{nullptr};
    int parts{0};
    std::atomic<int> next{0};
    // Guarded by the pool's mutex.
    int helpersWanted{0};
    int inside{0};
};

// Claims and runs parts until none is left.
void runParts(Job& job) {
    for (int part = job.next.fetch_add(1); part < job.parts; part = job.next.fetch_add(1))
        (*job.body)(part);
}

class Pool {
public:
    ~Pool();
    void run(Job& job);

private:
    void serve();
    void retire(Job& job);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_left;
    std::deque<Job*> m_jobs;
    std::vector<std::thread> m_workers;
    bool m_stopping{false};
};

// Calls inside the pool and whether it has shut down. Plain atomics at namespace scope, so they
// stay usable while and after the pool itself is destroyed at exit.
std::atomic<int> s_callers{0};
std::atomic<bool> s_closed{false};

Pool& pool() {
    static Pool instance;
    return instance;
}

Pool::~Pool() {
    // Later calls run on their own thread; calls already inside finish with the workers' help.
    s_closed.store(true);
    while (s_callers.load() != 0)
        std::this_thread::yield();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

// Takes the job off the queue (when still on it) and waits for the workers inside it to leave.
void Pool::retire(Job& job) {
    std::unique_lock lock(m_mutex);
    if (auto it = std::find(m_jobs.begin(), m_jobs.end(), &job); it != m_jobs.end())
        m_jobs.erase(it);
    m_left.wait(lock, [&] { return job.inside == 0; });
}

void Pool::run(Job& job) {
    // Workers change the job's count as they take it, so it is read before the job is queued.
    const int helpers = job.helpersWanted;
    {
        std::lock_guard lock(m_mutex);
        while (int(m_workers.size()) < std::min(helpers, RowThreadPool::kMaxHelpers))
            m_workers.emplace_back([this] { serve(); });
        m_jobs.push_back(&job);
    }
    for (int i = 0; i < helpers; ++i)
        m_wake.notify_one();
    try {
        runParts(job);
    } catch (...) {
        // Nobody starts another part; the ones already taken finish before the stack unwinds.
        job.next.store(job.parts);
        retire(job);
        throw;
    }
    retire(job);
}

void Pool::serve() {
    pthread_setname_np(pthread_self(), "gfx-rows");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
            return;
        Job& job = *m_jobs.front();
        ++job.inside;
        if (--job.helpersWanted <= 0)
            m_jobs.pop_front();
        lock.unlock();
        runParts(job);
        lock.lock();
        // Every part is taken: later workers need not look at it.
        if (auto it = std::find(m_jobs.begin(), m_jobs.end(), &job); it != m_jobs.end())
            m_jobs.erase(it);
        if (--job.inside == 0)
            m_left.notify_all();
    }
}

} // namespace

void RowThreadPool::run(int parts, const std::function<void(int)>& body) {
    if (parts <= 0)
        return;
    s_callers.fetch_add(1);
    if (parts == 1 || s_closed.load()) {
        s_callers.fetch_sub(1);
        for (int part = 0; part < parts; ++part)
            body(part);
        return;
    }
    struct Leave {
        ~Leave() { s_callers.fetch_sub(1); }
    } leave;
    Job job;
    job.body = &body;
    job.parts = parts;
    job.helpersWanted = std::min(parts - 1, kMaxHelpers);
    pool().run(job);
}

} // namespace gfx
