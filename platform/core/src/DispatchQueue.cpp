/*
 * Offers work queues of three kinds behind one handle: the main queue posts to the main run loop,
 * the global queue feeds a pool of threads, and a serial queue has one thread of its own.
 * Asynchronous calls put a function on the queue's list; synchronous ones wait for it to finish,
 * or run it on the caller's thread where the queue permits that. Pool and serial threads share one
 * serving loop, and a thread-local marker tells whose work a thread is running. Delayed work first
 * waits in the main run loop's schedule, so it depends on that loop running.
 */
#include <core/DispatchQueue.h>

#include <core/DispatchGroup.h>
#include <core/DispatchWorkItem.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UsableCpuCount.h>

#include "QueueImpl.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace core {

namespace detail {

namespace {

// Identity of the queue whose work the current thread is running (worker threads only).
thread_local const void* t_currentQueue = nullptr;

// Held by shared pointer in both the queue object and its threads, so it survives a queue that is
// destroyed while work remains.
struct WorkList {
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::function<void()>> items;
    bool closed{false};
};

// Runs items of `list` until it is closed and empty.
void serve(const std::shared_ptr<WorkList>& list, const void* identity) {
    // The address of the work list serves as the queue's identity; isCurrent() compares against
    // it.
    t_currentQueue = identity;
    std::unique_lock lock(list->mutex);
    for (;;) {
        // Being closed does not end the loop by itself: items still in the list are run first.
        list->condition.wait(lock, [&] { return !list->items.empty() || list->closed; });
        if (list->items.empty())
            return;
        auto work = std::move(list->items.front());
        list->items.pop_front();
        // The lock is released while the work runs, so the work can enqueue onto this same queue
        // and other pool threads can take items.
        lock.unlock();
        work();
        // Destroy the captures before taking the lock: they may enqueue more work.
        work = nullptr;
        lock.lock();
    }
}

class MainQueue final : public QueueImpl {
public:
    MainQueue() : QueueImpl("main") {}
    void enqueue(std::function<void()> work) override { RunLoop::main().post(std::move(work)); }
    bool isCurrent() const override { return RunLoop::isMainThread(); }
    void runSync(const std::function<void()>& work) override {
        // Waiting here for the main loop would block the very thread that has to run it, so the
        // work is called directly.
        if (RunLoop::isMainThread())
            work();
        else
            QueueImpl::runSync(work);
    }
};

class GlobalQueue final : public QueueImpl {
public:
    GlobalQueue() : QueueImpl("global"), m_list(std::make_shared<WorkList>()) {
        // At least four threads, even on a machine with fewer processors. They are detached and
        // serve for the life of the process, as this list is never closed.
        const int workers = std::max(4, usableCpuCount());
        for (int i = 0; i < workers; ++i)
            std::thread([list = m_list, identity = m_list.get()] { serve(list, identity); }).detach();
    }

    void enqueue(std::function<void()> work) override {
        {
            std::lock_guard lock(m_list->mutex);
            m_list->items.push_back(std::move(work));
        }
        m_list->condition.notify_one();
    }

    bool isCurrent() const override { return t_currentQueue == m_list.get(); }

    // Items of a concurrent queue may run on any thread, so the caller's thread will do.
    void runSync(const std::function<void()>& work) override {
        // Makes isCurrent() true for the global queue while the work runs on the caller's thread.
        // The guard below puts the previous identity back even if the work throws.
        const void* previous = t_currentQueue;
        t_currentQueue = m_list.get();
        struct Restore {
            const void* previous;
            ~Restore() { t_currentQueue = previous; }
        } restore{previous};
        work();
    }

private:
    std::shared_ptr<WorkList> m_list;
};

class SerialQueue final : public QueueImpl {
public:
    explicit SerialQueue(std::string label)
        : QueueImpl(std::move(label)), m_list(std::make_shared<WorkList>()) {}

    ~SerialQueue() override {
        {
            std::lock_guard lock(m_list->mutex);
            // Set under the lock, so that the worker cannot miss it between testing its condition
            // and going to sleep.
            m_list->closed = true;
        }
        m_list->condition.notify_one();
        // The worker finishes what it was given, then ends; nobody needs to wait for it.
        if (m_thread.joinable())
            m_thread.detach();
    }

    void enqueue(std::function<void()> work) override {
        {
            std::lock_guard lock(m_list->mutex);
            m_list->items.push_back(std::move(work));
            // The thread starts with the first item, so an unused queue has none. Starting it
            // under the lock keeps two callers from both creating one.
            if (!m_thread.joinable())
                m_thread = std::thread([list = m_list, identity = m_list.get()] { serve(list, identity); });
        }
        m_list->condition.notify_one();
    }

    bool isCurrent() const override { return t_currentQueue == m_list.get(); }

    void runSync(const std::function<void()>& work) override {
        // The queue's only thread would wait for an item that only it can run, so the process ends
        // with a message instead of hanging.
        if (isCurrent()) {
            Logger::error("sync onto serial queue '" + label() + "' from its own thread would deadlock");
            std::abort();
        }
        QueueImpl::runSync(work);
    }

private:
    std::shared_ptr<WorkList> m_list;
    std::thread m_thread;
};

} // namespace

// Queues a wrapper that refers to this call's local variables. They stay valid because the call
// does not return until the wrapper has set `done`. An exception from the work is carried over and
// rethrown on the caller's thread.
void QueueImpl::runSync(const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::exception_ptr failure;
    enqueue([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notify under the lock: the waiter destroys the condition variable as soon as it sees `done`.
        std::lock_guard lock(mutex);
        done = true;
        condition.notify_one();
    });
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace detail

DispatchQueue::DispatchQueue(std::shared_ptr<detail::QueueImpl> impl) : m_impl(std::move(impl)) {}

// Makes a new, separate queue every time, even for a label already in use.
DispatchQueue::DispatchQueue(std::string label)
    : m_impl(std::make_shared<detail::SerialQueue>(std::move(label))) {}

DispatchQueue DispatchQueue::main() {
    // Never destroyed: work still running on other queues may hand results to it while the process
    // exits (a destroyed queue there is a call into a half-torn-down object).
    static const auto* queue = new std::shared_ptr<detail::QueueImpl>(std::make_shared<detail::MainQueue>());
    return DispatchQueue(*queue);
}

DispatchQueue DispatchQueue::global() {
    // Never destroyed, for the same reason.
    static const auto* queue =
        new std::shared_ptr<detail::QueueImpl>(std::make_shared<detail::GlobalQueue>());
    return DispatchQueue(*queue);
}

const std::string& DispatchQueue::label() const {
    return m_impl->label();
}

void DispatchQueue::async(std::function<void()> work) const {
    m_impl->enqueue(std::move(work));
}

void DispatchQueue::async(const DispatchWorkItem& item) const {
    // The item is captured by copy and shares its state with the caller's, so cancelling it before
    // its turn still takes effect.
    m_impl->enqueue([item] { item.perform(); });
}

void DispatchQueue::async(const DispatchGroup& group, std::function<void()> work) const {
    // Entered before the work is queued, so a wait() or notify() right after this call already
    // takes it into account.
    group.enter();
    m_impl->enqueue([group, work = std::move(work)] {
        work();
        group.leave();
    });
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> work) const {
    auto& loop = RunLoop::main();
    // A negative delay counts as zero.
    double deadline = loop.now() + std::max(0.0, seconds);
    // Scheduled work already runs on the main loop, so the main queue needs no second hop.
    if (dynamic_cast<detail::MainQueue*>(m_impl.get())) {
        loop.schedule(deadline, std::move(work));
        return;
    }
    // For other queues the timer only hands the work over. The captured pointer keeps the queue
    // alive until then, even if every handle to it is gone.
    loop.schedule(deadline,
                  [impl = m_impl, work = std::move(work)]() mutable { impl->enqueue(std::move(work)); });
}

void DispatchQueue::asyncAfter(double seconds, const DispatchWorkItem& item) const {
    asyncAfter(seconds, [item] { item.perform(); });
}

bool DispatchQueue::isCurrent() const {
    return m_impl->isCurrent();
}

void DispatchQueue::syncImpl(const std::function<void()>& work) const {
    m_impl->runSync(work);
}

} // namespace core
