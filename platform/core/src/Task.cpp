/*
 * Runs a body on its own detached thread and lets others wait for it, cancel it or receive its
 * exception. The thread and the returned Task share one State, and a thread-local pointer to it
 * lets code inside the body check for cancellation and register handlers without being given the
 * Task. Cancellation is cooperative: it sets a flag and runs handlers, but the body ends only by
 * returning or throwing.
 */
#include <core/Task.h>

#include <core/Logger.h>
#include <core/RunLoop.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace core {

namespace detail {

void reportDoubleResume() {
    Logger::error("a continuation was resumed more than once; the later resume is ignored");
}

} // namespace detail

struct Task::CancellationHandler::Shared {
    std::function<void()> handler;
};

struct Task::State {
    std::mutex mutex;
    std::condition_variable finishedCondition;
    std::atomic<bool> cancelled{false};
    bool finished{false};
    std::exception_ptr failure;
    // Weak, so a handler whose registration has been dropped expires and cancel() skips it.
    std::vector<std::weak_ptr<CancellationHandler::Shared>> handlers;
};

Task::State*& Task::currentState() {
    thread_local State* current = nullptr;
    return current;
}

Task Task::run(Body body) {
    auto state = std::make_shared<State>();
    std::thread([state, body = std::move(body)]() mutable {
        currentState() = state.get();
        std::exception_ptr failure;
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        // Destroys what the body captured before waiters can see the task as finished.
        body = nullptr;
        currentState() = nullptr;
        std::lock_guard lock(state->mutex);
        state->failure = failure;
        state->finished = true;
        state->handlers.clear();
        state->finishedCondition.notify_all();
    }).detach();
    return Task(std::move(state));
}

void Task::cancel() const {
    std::vector<std::shared_ptr<CancellationHandler::Shared>> toRun;
    {
        std::lock_guard lock(m_state->mutex);
        // Only the first cancel() gets past this. The exchange comes first, so even a finished
        // task reports itself cancelled afterwards, though its handlers do not run.
        if (m_state->cancelled.exchange(true) || m_state->finished)
            return;
        for (auto& weak : m_state->handlers)
            if (auto handler = weak.lock())
                toRun.push_back(std::move(handler));
        m_state->handlers.clear();
    }
    // Handlers run with the mutex released, so they may call back into the task; the strong
    // references keep them alive meanwhile.
    for (auto& shared : toRun)
        if (shared->handler)
            shared->handler();
}

bool Task::isCancelled() const {
    return m_state->cancelled.load();
}

bool Task::isFinished() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

void Task::wait() const {
    std::unique_lock lock(m_state->mutex);
    m_state->finishedCondition.wait(lock, [this] { return m_state->finished; });
    if (m_state->failure)
        std::rethrow_exception(m_state->failure);
}

bool Task::currentIsCancelled() {
    return currentState() && currentState()->cancelled.load();
}

void Task::checkCancellation() {
    if (currentIsCancelled())
        throw CancellationError();
}

Task::CancellationHandler& Task::CancellationHandler::operator=(CancellationHandler&& other) noexcept {
    m_shared = std::move(other.m_shared);
    return *this;
}

Task::CancellationHandler::~CancellationHandler() = default;

Task::CancellationHandler Task::onCancel(std::function<void()> handler) {
    CancellationHandler registration;
    registration.m_shared = std::make_shared<CancellationHandler::Shared>();
    registration.m_shared->handler = std::move(handler);
    if (!currentState())
        return registration;
    auto& state = *currentState();
    bool runNow = false;
    {
        // The flag is checked and the handler added under the mutex cancel() holds while setting
        // the flag, so a handler cannot slip between the two: either cancel() collects it or it
        // runs below.
        std::lock_guard lock(state.mutex);
        if (state.cancelled.load())
            runNow = true;
        else
            state.handlers.push_back(registration.m_shared);
    }
    if (runNow && registration.m_shared->handler)
        registration.m_shared->handler();
    return registration;
}

void Task::assertNotMain() {
    if (RunLoop::isMainThread()) {
        Logger::error("a task step blocked the main thread; it would deadlock with callbacks that need it");
        std::abort();
    }
}

} // namespace core
