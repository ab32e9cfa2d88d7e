/*
 * Runs task bodies off the main thread while the test turns the main loop and then collects the
 * outcome with wait(). A body stops in Task::await until its Continuation is resumed with a value
 * or an error, and an error leaves through wait() if the body does not catch it. Latches fix the
 * order of cancel() against the body where that order decides the result.
 */
#include <testkit/ManualClockTest.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>
#include <core/Task.h>

#include <atomic>
#include <latch>
#include <string>
#include <vector>

using core::Continuation;
using core::DispatchQueue;
using core::Task;

namespace {

constexpr double kTimeout = 30.0;

class TaskTest : public testkit::ManualClockTest {};

// A callback interface of the kind tasks bridge: answers later, on the main queue.
void fetchLater(std::string request, std::function<void(std::string)> completion) {
    // The reply hops to a global queue and back to main, so it arrives only while the main queue
    // is being served.
    DispatchQueue::global().async([request = std::move(request), completion = std::move(completion)] {
        DispatchQueue::main().async([request, completion] { completion("reply to " + request); });
    });
}

TEST_F(TaskTest, StepsAwaitCallbacksInOrder) {
    std::vector<std::string> replies;
    auto task = Task::run([&] {
        for (auto request : {"a", "b"}) {
            // The body stays here until the reply is in, so the request for "b" is not sent before
            // "a" has been answered and stored.
            auto reply = Task::await<std::string>([&](Continuation<std::string> c) {
                fetchLater(request, [c](std::string r) { c.resume(r); });
            });
            // Appending on the main queue keeps the vector to one thread, and sync holds the body
            // until the append is done.
            DispatchQueue::main().sync([&] { replies.push_back(reply); });
        }
    });
    // The replies and the append both need the main queue, so the loop has to turn until the body
    // ends; wait() comes after that.
    EXPECT_TRUE(loop().runUntil([&] { return task.isFinished(); }, kTimeout));
    task.wait();
    EXPECT_EQ(replies, (std::vector<std::string>{"reply to a", "reply to b"}));
}

TEST_F(TaskTest, ErrorsResumedIntoTheTaskAreThrownThere) {
    auto task = Task::run([] {
        Task::await<void>([](Continuation<void> c) {
            DispatchQueue::global().async([c] { c.resumeThrowing(std::runtime_error("upload failed")); });
        });
    });
    EXPECT_TRUE(loop().runUntil([&] { return task.isFinished(); }, kTimeout));
    EXPECT_THROW(task.wait(), std::runtime_error);
}

TEST_F(TaskTest, CancellationIsSeenBetweenStepsOnly) {
    std::latch firstStepRunning(1);
    std::latch cancelled(1);
    std::atomic<int> stepsDone{0};
    auto task = Task::run([&] {
        firstStepRunning.count_down();
        // Holds the body until cancel() has been called, so the check below is sure to find the
        // task cancelled.
        cancelled.wait();
        ++stepsDone; // a step in progress runs to its end
        Task::checkCancellation();
        ++stepsDone; // never reached
    });
    firstStepRunning.wait();
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    cancelled.count_down();
    EXPECT_TRUE(loop().runUntil([&] { return task.isFinished(); }, kTimeout));
    EXPECT_THROW(task.wait(), core::CancellationError);
    EXPECT_EQ(stepsDone.load(), 1);
}

TEST_F(TaskTest, CancellationHandlerEndsAPendingAwait) {
    std::latch registered(1);
    auto task = Task::run([&] {
        // Bridges cancellation into a callback interface, as a cancellable request would.
        Task::CancellationHandler handler;
        Task::await<void>([&](Continuation<void> c) {
            // The handler lives outside this lambda, so it still exists while the await is
            // pending.
            handler = Task::onCancel([c] { c.resumeThrowing(core::CancellationError()); });
            // Counted down after the handler is in place, so cancel() has something to call.
            registered.count_down();
        });
    });
    registered.wait();
    task.cancel();
    EXPECT_TRUE(loop().runUntil([&] { return task.isFinished(); }, kTimeout));
    EXPECT_THROW(task.wait(), core::CancellationError);
}

TEST_F(TaskTest, HandlerRegisteredAfterCancelRunsAtOnce) {
    std::latch cancelled(1);
    std::atomic<bool> ran{false};
    auto task = Task::run([&] {
        cancelled.wait();
        auto handler = Task::onCancel([&] { ran = true; });
    });
    task.cancel();
    cancelled.count_down();
    EXPECT_TRUE(loop().runUntil([&] { return task.isFinished(); }, kTimeout));
    EXPECT_TRUE(ran.load());
}

TEST_F(TaskTest, DroppedContinuationEndsTaskWithErrorAndDoubleResumeIsIgnored) {
    core::Logger::setStandardErrorEnabled(false);
    // The continuation is destroyed unused, so nothing could resume this await; it must end with
    // an error, not hang.
    auto dropped = Task::run([] { Task::await<int>([](Continuation<int>) {}); });
    std::atomic<int> value{0};
    auto twice = Task::run([&] {
        value = Task::await<int>([](Continuation<int> c) {
            c.resume(1);
            c.resume(2);
        });
    });
    EXPECT_TRUE(loop().runUntil([&] { return dropped.isFinished() && twice.isFinished(); }, kTimeout));
    core::Logger::setStandardErrorEnabled(true);
    EXPECT_THROW(dropped.wait(), core::BrokenContinuationError);
    twice.wait();
    EXPECT_EQ(value.load(), 1);
}

TEST_F(TaskTest, OutsideATaskNothingIsCancelled) {
    EXPECT_FALSE(Task::currentIsCancelled());
    EXPECT_NO_THROW(Task::checkCancellation());
}

} // namespace
