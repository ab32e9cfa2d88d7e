// The workers a part of the app keeps: requests from several threads at once each get a worker (an idle one,
// or a new one), workers are kept idle up to the pool's number and ended when asked or when their idle time
// has passed (with the buffers kept for them), a worker whose life's CPU ceiling leaves no room for the next
// request is replaced, a session's worker is the caller's own, and a worker serves its pool's kinds only.
// No worker is ever left behind.
#include <sandbox/WorkerPool.h>

#include <testkit/ManualClockTest.h>
#include <testkit/MappedNames.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using sandbox::Outcome;
using sandbox::Worker;
using sandbox::WorkerPool;

std::filesystem::path standIn() {
    return WorkerPool::workerProgram().parent_path() / "worker_stand_in";
}

bool gone(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0 && errno == ESRCH;
}

// The processes this one started that are still there, reaped or not.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            found.push_back(pid_t(std::stoi(name)));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The main run loop on a manual clock: the pool's idle time runs on it.
class IdleWorkerPool : public testkit::ManualClockTest {};

constexpr sandbox::Limits kLimits{5, 60, 256ull << 20};
constexpr sandbox::Ceilings kCeilings{600, 1ull << 30};

Worker::Request request(std::span<const std::uint8_t> input, std::size_t outputBytes,
                        const sandbox::Limits& limits = kLimits) {
    Worker::Request made;
    made.input = input;
    made.outputBytes = outputBytes;
    made.limits = limits;
    return made;
}

TEST(WorkerPool, RequestsFromSeveralThreadsEachGetAWorkerAndNoneIsLeftBehind) {
    WorkerPool pool({2, kCeilings});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"draw"}});
    const std::vector<std::uint8_t> input(100, 7);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                std::vector<std::uint8_t> output(64 * 4);
                const auto result = pool.call(request(input, output.size()),
                                              [&](const sandbox::Output& made) { return made.read(output); });
                if (result.reply && result.reply->outcome == Outcome::Done && output[0] == 0x30)
                    ++done;
            }
        });
        // Ahead of them, as a screen does.
        pool.startAhead();
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done, 40);
    // At most the pool's number stay, idle.
    EXPECT_LE(children().size(), 2u);
    pool.endIdle();
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

TEST(WorkerPool, AWorkerWithoutRoomInItsLifesCeilingIsReplaced) {
    // A request may spend 2 s of a life of 4: the worker that spent 1.5 s on its first has no room for a
    // second.
    WorkerPool pool({1, {4, 1ull << 30}});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"spend"}});
    const std::vector<std::uint8_t> input(10, 1);
    const sandbox::Limits limits{2, 60, 256ull << 20};
    const auto first = pool.call(request(input, 16, limits), {});
    ASSERT_TRUE(first.reply);
    ASSERT_EQ(first.reply->outcome, Outcome::Done);
    EXPECT_EQ(children(), std::vector<pid_t>{first.pid});
    const auto second = pool.call(request(input, 16, limits), {});
    ASSERT_TRUE(second.reply);
    EXPECT_EQ(second.reply->outcome, Outcome::Done);
    EXPECT_NE(second.pid, first.pid);
    EXPECT_TRUE(gone(first.pid));
    pool.endIdle();
    EXPECT_TRUE(gone(second.pid));
}

TEST(WorkerPool, ASessionTakesAWorkerOfItsOwn) {
    WorkerPool pool({2, kCeilings});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"echo"}});
    const pid_t ahead = pool.startAhead();
    ASSERT_NE(ahead, 0);
    std::unique_ptr<Worker> session = pool.take();
    ASSERT_TRUE(session);
    // The one started ahead, no longer the pool's.
    EXPECT_EQ(session->pid(), ahead);
    pool.endIdle();
    EXPECT_FALSE(gone(ahead));
    const std::vector<std::uint8_t> input{1, 2, 3};
    EXPECT_EQ(session->call(request(input, input.size()), {}).outcome, Outcome::Done);
    session.reset();
    EXPECT_TRUE(gone(ahead));
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// A replaced program ends the idle workers of the one before, and a worker busy meanwhile is not kept.
TEST(WorkerPool, WorkersOfAReplacedProgramAreNotKept) {
    WorkerPool pool({2, kCeilings});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"draw"}});
    const pid_t before = pool.startAhead();
    ASSERT_NE(before, 0);
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"echo"}});
    EXPECT_TRUE(gone(before));
    const std::vector<std::uint8_t> input{9, 8, 7};
    std::vector<std::uint8_t> output(3);
    const auto result =
        pool.call(request(input, 3), [&](const sandbox::Output& made) { return made.read(output); });
    ASSERT_TRUE(result.reply);
    EXPECT_EQ(output, input);
    pool.endIdle();
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// A worker idle for the pool's idle time is ended, and the buffer kept for it goes with it on this side; a
// request meanwhile starts its time again.
TEST_F(IdleWorkerPool, AWorkerIdleForTheIdleTimeIsEndedWithTheBufferKeptForIt) {
    WorkerPool pool({2, kCeilings, {}, 30});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"draw"}});
    const std::vector<std::uint8_t> input(10, 1);
    constexpr std::size_t kPicture = std::size_t(8) << 20;
    const auto intoKeptBuffer = [](Worker& worker, Worker::Request& made) {
        if (worker.keptBuffer(1).empty())
            worker.keepBuffer(kPicture, 1);
        made.outputBuffer = 1;
    };
    std::vector<std::uint8_t> output(kPicture);
    const auto take = [&](const sandbox::Output& made) { return made.read(output); };
    const auto first = pool.call(request(input, kPicture), take, intoKeptBuffer);
    ASSERT_TRUE(first.reply);
    ASSERT_EQ(first.reply->outcome, Outcome::Done);
    EXPECT_EQ(testkit::mappingsNamed("memfd:worker-kept"), 1);

    advance(29);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{first.pid});
    const auto second = pool.call(request(input, kPicture), take, intoKeptBuffer);
    ASSERT_TRUE(second.reply);
    EXPECT_EQ(second.pid, first.pid);
    advance(29);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{first.pid});
    EXPECT_FALSE(gone(first.pid));
    EXPECT_EQ(testkit::mappingsNamed("memfd:worker-kept"), 1);

    advance(1);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{});
    // Ended and reaped on a global queue.
    EXPECT_TRUE(
        runUntil([&] { return testkit::mappingsNamed("memfd:worker-kept") == 0 && gone(first.pid); }));
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// Each idle worker's time is its own: the one idle longest goes first, one started ahead counts from its
// start, and a session's worker is not the pool's to end.
TEST_F(IdleWorkerPool, EachIdleWorkersTimeIsItsOwnAndASessionsWorkerIsNotEnded) {
    WorkerPool pool({2, kCeilings, {}, 30});
    pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"echo"}});
    const std::vector<std::uint8_t> input{1, 2, 3};
    const auto earlier = pool.call(request(input, input.size()), {});
    ASSERT_TRUE(earlier.reply);
    std::unique_ptr<Worker> session = pool.take();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->pid(), earlier.pid);
    advance(10);
    const pid_t ahead = pool.startAhead();
    ASSERT_NE(ahead, 0);
    const auto later = pool.call(request(input, input.size()), {});
    ASSERT_TRUE(later.reply);
    // The one started ahead did it and stays idle; the request started none.
    EXPECT_EQ(later.pid, ahead);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{ahead});

    advance(29.5);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{ahead});
    advance(1);
    EXPECT_EQ(pool.idlePids(), std::vector<pid_t>{});
    EXPECT_TRUE(runUntil([&] { return gone(ahead); }));
    EXPECT_EQ(session->call(request(input, input.size()), {}).outcome, Outcome::Done);
    EXPECT_EQ(children(), std::vector<pid_t>{session->pid()});
    session.reset();
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// A pool that goes before its idle workers' time leaves no timer behind that could reach it.
TEST_F(IdleWorkerPool, APoolDestroyedBeforeItsIdleTimeLeavesNothingBehind) {
    pid_t started = 0;
    {
        WorkerPool pool({2, kCeilings, {}, 30});
        pool.replaceProgramForTesting(WorkerPool::Replacement{standIn(), {"echo"}});
        started = pool.startAhead();
        ASSERT_NE(started, 0);
    }
    EXPECT_TRUE(gone(started));
    advance(60);
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

// The real worker, started by pools of other kinds: it does a request of its pool's kind, and answers one of
// another kind as a bad request (the worker is then ended).
TEST(WorkerPool, AWorkerServesThePoolsKindsOnly) {
    const std::string notAnAnimation = "not an animation";
    const std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(notAnAnimation.data()),
                                              notAnAnimation.size());
    Worker::Request load = request(input, 0);
    load.kind = sandbox::Kind::AnimationLoad;
    // The load's parameters: the slot it fills (the cover's, 0) and a reserved word.
    const std::array<std::uint8_t, 8> coverSlot{};
    load.parameters = coverSlot;
    WorkerPool animations({1, kCeilings, {sandbox::Kind::AnimationLoad, sandbox::Kind::AnimationFrame}});
    const auto refused = animations.call(load, {});
    ASSERT_TRUE(refused.reply);
    // Read, and refused by the kind's own library: the worker stays.
    EXPECT_EQ(refused.reply->outcome, Outcome::NotDone);
    EXPECT_EQ(animations.idlePids(), std::vector<pid_t>{refused.pid});
    WorkerPool drawings({1, kCeilings, {sandbox::Kind::SvgDraw}});
    const auto bad = drawings.call(load, {});
    ASSERT_TRUE(bad.reply);
    EXPECT_EQ(bad.reply->outcome, Outcome::EndedUnexpectedly);
    EXPECT_TRUE(gone(bad.pid));
    animations.endIdle();
    EXPECT_EQ(children(), std::vector<pid_t>{});
}

TEST(WorkerPool, TheWorkerProgramSitsBesideTheLibrary) {
    EXPECT_TRUE(std::filesystem::exists(WorkerPool::workerProgram())) << WorkerPool::workerProgram();
    EXPECT_EQ(WorkerPool::workerProgram().filename(), "corvane-worker");
}

} // namespace
