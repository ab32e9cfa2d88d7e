/*
 * Checks the queue, group and operation types with real threads: ordering, mutual exclusion, the
 * thread an item runs on, cancellation, timing and use during process exit. The test thread
 * doubles as the main thread, so work aimed at the main queue advances only while a test runs the
 * loop. A serial queue is flushed with an empty sync, which returns once the items queued before
 * it have run, and latches hold an item still where a test needs a known state. Items capture test
 * locals by reference, so a test has to see them finish before it returns.
 */
#include <testkit/ManualClockTest.h>

#include <core/DispatchGroup.h>
#include <core/DispatchQueue.h>
#include <core/DispatchWorkItem.h>
#include <core/OperationQueue.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using core::DispatchGroup;
using core::DispatchQueue;
using core::OperationQueue;
using core::RunLoop;

namespace {

// Bounds a wait that would otherwise hang. A passing test leaves as soon as its condition holds,
// so a generous value costs nothing.
constexpr double kTimeout = 30.0;

class DispatchTest : public testkit::ManualClockTest {};

TEST_F(DispatchTest, SerialQueueRunsInOrderOnOneThread) {
    DispatchQueue queue("com.corvane.test.serial");
    constexpr int kItems = 500;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    // Items come from several threads at once; each thread's own items must keep their order.
    std::vector<std::thread> producers;
    std::mutex orderMutex;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&, p] {
            // Packs producer and index into one number, so the check below can take them apart:
            // item 203 of producer 2 is 2 * 500 + 203 = 1203, and 1203 / 500 = 2, 1203 % 500 =
            // 203.
            for (int i = 0; i < kItems; ++i)
                queue.async([&, value = p * kItems + i] {
                    EXPECT_TRUE(queue.isCurrent());
                    std::lock_guard lock(orderMutex); // only to publish to the test thread
                    order.push_back(value);
                    threads.insert(std::this_thread::get_id());
                    ++done;
                });
        });
    // Joining first puts the flush behind all 2000 items; a producer still posting could add items
    // after it.
    for (auto& producer : producers)
        producer.join();
    queue.sync([] {});

    std::lock_guard lock(orderMutex);
    ASSERT_EQ(order.size(), 4u * kItems);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    // Starts below index 0 so that each producer's first item passes the strict comparison.
    std::vector<int> lastSeen(4, -1);
    for (int value : order) {
        int producer = value / kItems;
        EXPECT_GT(value % kItems, lastSeen[producer]);
        lastSeen[producer] = value % kItems;
    }
    EXPECT_FALSE(queue.isCurrent());
}

TEST_F(DispatchTest, SerialQueueNeverOverlapsItems) {
    DispatchQueue queue("com.corvane.test.overlap");
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    // Counts the outer items only. Once it is empty every inner item has been posted, though not
    // necessarily run, which is why a flush of the serial queue follows the wait.
    DispatchGroup posted;
    for (int i = 0; i < 200; ++i)
        DispatchQueue::global().async(posted, [&] {
            queue.async([&] {
                int now = ++running;
                int seen = maxRunning.load();
                // Raises the recorded maximum without a lock. A failed exchange reloads the
                // current maximum into seen, so the loop ends when the value is stored or another
                // item has recorded one at least as high.
                while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
                }
                --running;
            });
        });
    posted.wait();
    queue.sync([] {});
    EXPECT_LE(maxRunning.load(), 1);
}

TEST_F(DispatchTest, MainQueueWorkFromWorkersRunsOnMainThread) {
    constexpr int kPosts = 100;
    std::atomic<int> ranOnMain{0};
    std::atomic<int> ranElsewhere{0};
    for (int i = 0; i < kPosts; ++i)
        DispatchQueue::global().async([&] {
            DispatchQueue::main().async([&] {
                (RunLoop::isMainThread() && DispatchQueue::main().isCurrent() ? ranOnMain : ranElsewhere)++;
            });
        });
    // The sum of both counters ends the wait even if items ran on the wrong thread, so that fault
    // shows up in the next check and not as a timeout.
    EXPECT_TRUE(loop().runUntil([&] { return ranOnMain + ranElsewhere == kPosts; }, kTimeout));
    EXPECT_EQ(ranOnMain.load(), kPosts);
}

TEST_F(DispatchTest, SyncOntoMainFromWorkerRunsOnMainAndReturns) {
    DispatchQueue worker("com.corvane.test.worker");
    std::atomic<bool> finished{false};
    int result = 0;
    worker.async([&] {
        // Blocks the worker until the main loop runs the block. The value is 7 on the main thread
        // and -1 elsewhere; the exception caught below adds 1, so only 7 + 1 = 8 proves both
        // paths.
        result = DispatchQueue::main().sync([] { return RunLoop::isMainThread() ? 7 : -1; });
        try {
            DispatchQueue::main().sync([] { throw std::runtime_error("fails on main"); });
        } catch (const std::runtime_error&) {
            result += 1;
        }
        finished = true;
    });
    // The loop must run before the worker is flushed: blocking the main thread first would leave
    // each side waiting for the other.
    EXPECT_TRUE(loop().runUntil([&] { return finished.load(); }, kTimeout));
    // The flag is set inside the item, so this waits for the item itself to return before its
    // captured locals are read and go away.
    worker.sync([] {});
    EXPECT_EQ(result, 8);
}

TEST_F(DispatchTest, SyncOntoSerialQueueReturnsValueFromItsThread) {
    DispatchQueue queue("com.corvane.test.sync");
    std::thread::id itemThread = queue.sync([] { return std::this_thread::get_id(); });
    // The block must not run inline on the caller, even though the caller is blocked meanwhile.
    EXPECT_NE(itemThread, std::this_thread::get_id());
    EXPECT_THROW(queue.sync([] { throw std::logic_error("x"); }), std::logic_error);
}

TEST_F(DispatchTest, GlobalQueueRunsItemsConcurrently) {
    // Two items that can only both finish when they run at the same time.
    std::latch bothRunning(2);
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i)
        DispatchQueue::global().async([&] {
            // Neither item passes until both have arrived. On a queue that ran one at a time the
            // first would block here for good.
            bothRunning.arrive_and_wait();
            ++finished;
        });
    EXPECT_TRUE(loop().runUntil([&] { return finished == 2; }, kTimeout));
}

TEST_F(DispatchTest, AsyncAfterOnWorkerQueueWaitsForClock) {
    DispatchQueue queue("com.corvane.test.after");
    std::atomic<bool> ran{false};
    std::atomic<bool> onQueue{false};
    queue.asyncAfter(1.0, [&] {
        onQueue = queue.isCurrent();
        ran = true;
    });
    // Half of the delay. The flush after it shows that the item was really not due, and not merely
    // slow to start.
    clock->advance(0.5);
    queue.sync([] {}); // anything already queued there has run
    EXPECT_FALSE(ran.load());
    // Brings the clock to exactly 1.0, so an item counts as due at its deadline and not just past
    // it.
    clock->advance(0.5);
    queue.sync([] {});
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(onQueue.load());
}

TEST_F(DispatchTest, CancelledWorkItemOnWorkerQueueNeverRuns) {
    DispatchQueue queue("com.corvane.test.cancel");
    std::latch gate(1);
    std::atomic<int> runs{0};
    // Occupies the serial queue so that the work item is certainly still waiting when it is
    // cancelled. Without it the item could run before the cancel.
    queue.async([&] { gate.wait(); });
    core::DispatchWorkItem item([&] { ++runs; });
    queue.async(item);
    item.cancel();
    gate.count_down();
    queue.sync([] {});
    EXPECT_EQ(runs.load(), 0);
}

TEST_F(DispatchTest, GroupNotifiesOnceAllWorkLeft) {
    DispatchGroup group;
    std::atomic<int> done{0};
    // Starts at -1, a count that cannot occur, so the wait below can tell that the notification
    // has come.
    std::atomic<int> doneAtNotify{-1};
    bool notifiedOnMain = false;
    for (int i = 0; i < 20; ++i)
        DispatchQueue::global().async(group, [&] { ++done; });
    // Entered by hand before the item is posted, so the matching leave cannot come first, and
    // before notify, so the group cannot look idle too early. The total becomes 20 + 1 = 21.
    group.enter();
    DispatchQueue::global().async([&] {
        // Must precede the leave: the notification may run as soon as the group empties, and it
        // reads this counter.
        ++done;
        group.leave();
    });
    group.notify(DispatchQueue::main(), [&] {
        doneAtNotify = done.load();
        notifiedOnMain = RunLoop::isMainThread();
    });
    EXPECT_TRUE(loop().runUntil([&] { return doneAtNotify >= 0; }, kTimeout));
    EXPECT_EQ(doneAtNotify.load(), 21);
    EXPECT_TRUE(notifiedOnMain);

    // Notify on an idle group is queued at once.
    bool idleNotified = false;
    group.notify(DispatchQueue::main(), [&] { idleNotified = true; });
    loop().drainMain();
    EXPECT_TRUE(idleNotified);
    EXPECT_TRUE(group.wait(0.0));
}

TEST_F(DispatchTest, GroupWaitBlocksUntilWorkFinished) {
    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 10; ++i)
        DispatchQueue::global().async(group, [&] { ++done; });
    group.wait();
    EXPECT_EQ(done.load(), 10);

    group.enter();
    // One entry is outstanding, so the timed wait gives up and returns false.
    EXPECT_FALSE(group.wait(0.001));
    group.leave();
}

TEST_F(DispatchTest, OperationQueueRunsOneAtATimeInOrder) {
    OperationQueue queue;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 100; ++i)
        queue.addOperation([&, i] {
            if (++running > 1)
                overlapped = true;
            EXPECT_TRUE(queue.isCurrent());
            // Needs no lock because the operations must not overlap; the wait below finishes
            // before the test thread reads the vector.
            order.push_back(i);
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(DispatchTest, CancelAllOperationsDropsThoseNotStarted) {
    OperationQueue queue;
    std::latch started(1);
    std::latch release(1);
    // Each kind of operation adds a different amount, so the total tells which ones ran: 1 for the
    // running one, 100 for each that should be dropped, 10 for the one added later.
    std::atomic<int> ran{0};
    queue.addOperation([&] {
        started.count_down();
        release.wait();
        ++ran;
    });
    for (int i = 0; i < 5; ++i)
        queue.addOperation([&] { ran += 100; });
    // Without this the first operation might not have started and would be cancelled with the
    // other five.
    started.wait();
    EXPECT_EQ(queue.operationCount(), 6u);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u); // the running one finishes
    release.count_down();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);

    // The queue keeps working after a cancel.
    queue.addOperation([&] { ran += 10; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 11);
}

TEST_F(DispatchTest, SerialQueueFinishesWorkAfterLastHandleIsGone) {
    std::atomic<int> ran{0};
    std::latch gate(1);
    DispatchGroup group;
    {
        DispatchQueue queue("com.corvane.test.dropped");
        // Keeps the ten items pending while the handle goes out of scope. The gate opens only
        // after that, so a destructor that waited for its items would hang here.
        queue.async([&] { gate.wait(); });
        for (int i = 0; i < 10; ++i)
            queue.async(group, [&] { ++ran; });
    }
    gate.count_down();
    // With no handle left to sync on, the group is the way to learn that the items are done.
    group.wait();
    EXPECT_EQ(ran.load(), 10);
}

} // namespace

namespace {

// Hands work to the shared queues from its destructor, as a static object destroyed after them would.
struct LateUser {
    ~LateUser() {
        DispatchQueue::main().async([] {});
        DispatchQueue::global().async([] {});
    }
};

} // namespace

// Static objects are destroyed in reverse order of construction, so the one built before the
// queues are first used outlives anything static they register. The object must be static, since
// std::exit does not destroy automatic ones, and a crash in its destructor would replace the
// expected exit code 0.
TEST(DispatchQueueAtExit, SharedQueuesStayUsableWhileStaticObjectsAreDestroyed) {
    // A fresh process, so the static object below is made before the queues and destroyed after them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LateUser late;
            (void)DispatchQueue::main();
            (void)DispatchQueue::global();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
