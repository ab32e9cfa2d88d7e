#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace core {

// Thrown by Task::checkCancellation() (and by steps that honour cancellation) once the task is cancelled.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("the task was cancelled") {}
};

// Thrown into an awaiting task when every copy of its continuation was dropped without a resume, so a
// forgotten callback ends the task with an error instead of leaving it suspended forever.
class BrokenContinuationError : public std::runtime_error {
public:
    BrokenContinuationError() : std::runtime_error("a continuation was dropped without being resumed") {}
};

namespace detail {

template <typename T> struct ContinuationState {
    std::mutex mutex;
    std::condition_variable resumed;
    bool done{false};
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr failure;

    // False when it was already resumed (the second resume is ignored and reported).
    bool finish(std::function<void()> store);
};

void reportDoubleResume();

template <typename T> bool ContinuationState<T>::finish(std::function<void()> store) {
    std::lock_guard lock(mutex);
    if (done) {
        reportDoubleResume();
        return false;
    }
    store();
    done = true;
    resumed.notify_all();
    return true;
}

// Ends an awaiting task with BrokenContinuationError when the last copy of its continuation goes away.
template <typename T> struct ContinuationGuard {
    explicit ContinuationGuard(std::shared_ptr<ContinuationState<T>> s) : state(std::move(s)) {}
    ContinuationGuard(const ContinuationGuard&) = delete;
    ContinuationGuard& operator=(const ContinuationGuard&) = delete;

    std::shared_ptr<ContinuationState<T>> state;
    ~ContinuationGuard() {
        std::lock_guard lock(state->mutex);
        if (!state->done) {
            state->failure = std::make_exception_ptr(BrokenContinuationError());
            state->done = true;
            state->resumed.notify_all();
        }
    }
};

} // namespace detail

// The resume side of Task::await(): hand it to a callback interface and call resume() (or
// resumeThrowing()) exactly once from any thread. Further resumes are logged and ignored.
template <typename T> class Continuation {
public:
    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>> void resume(U value) const {
        m_state->finish([&] { m_state->value.emplace(std::move(value)); });
    }
    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>> void resume() const {
        m_state->finish([&] { m_state->value = true; });
    }
    void resumeThrowing(std::exception_ptr failure) const {
        m_state->finish([&] { m_state->failure = std::move(failure); });
    }
    template <typename E> void resumeThrowing(E error) const {
        resumeThrowing(std::make_exception_ptr(error));
    }

private:
    friend class Task;
    explicit Continuation(std::shared_ptr<detail::ContinuationState<T>> state)
        : m_state(state), m_guard(std::make_shared<detail::ContinuationGuard<T>>(state)) {}

    std::shared_ptr<detail::ContinuationState<T>> m_state;
    std::shared_ptr<detail::ContinuationGuard<T>> m_guard;
};

// A cancellable unit of asynchronous work: its body runs on a thread of its own, as a plain sequence of
// steps. Steps that wait for a callback interface suspend with Task::await(); cancellation is
// cooperative: cancel() sets a flag that steps test between them (checkCancellation()) and runs the
// registered cancellation handlers. Dropping every Task handle does not cancel the task.
// An exception escaping the body ends the task; wait() rethrows it.
class Task {
public:
    using Body = std::function<void()>;

    // Starts `body` on a new thread.
    static Task run(Body body);

    // Any thread. Cancelling a finished task does nothing.
    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;
    // Blocks until the body returned, then rethrows what escaped it. On the main thread only once
    // isFinished(), or when the body never needs the main thread.
    void wait() const;

    // --- For code running inside a task body (outside any task these see a task that is never cancelled).
    static bool currentIsCancelled();
    // Throws CancellationError when the current task has been cancelled.
    static void checkCancellation();

    // Runs `handler` once when the current task is cancelled (at once, on this thread, when it already
    // is; else on the thread that calls cancel()) while the returned registration lives.
    class CancellationHandler {
    public:
        CancellationHandler() = default;
        CancellationHandler(CancellationHandler&&) noexcept = default;
        CancellationHandler& operator=(CancellationHandler&&) noexcept;
        ~CancellationHandler();

    private:
        friend class Task;
        struct Shared;
        std::shared_ptr<Shared> m_shared;
    };
    [[nodiscard]] static CancellationHandler onCancel(std::function<void()> handler);

    // Suspends the calling thread until `start`'s continuation is resumed; returns the value or rethrows
    // the error it was resumed with. `start` runs at once on the calling thread. Never on the main thread:
    // the callbacks that resume it usually need the main thread.
    template <typename T> static T await(const std::function<void(Continuation<T>)>& start) {
        assertNotMain();
        auto state = std::make_shared<detail::ContinuationState<T>>();
        start(Continuation<T>(state));
        std::unique_lock lock(state->mutex);
        state->resumed.wait(lock, [&] { return state->done; });
        if (state->failure)
            std::rethrow_exception(state->failure);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }

private:
    struct State;
    explicit Task(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    static void assertNotMain();
    // The task whose body runs on this thread (its thread keeps it alive), else null.
    static State*& currentState();

    std::shared_ptr<State> m_state;
};

} // namespace core
