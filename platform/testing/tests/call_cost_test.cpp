// The measure that the hostile-input tests rely on: it must see CPU time, memory and a refused
// allocation for what they are, and survive a call that hangs or crashes.
#include <testkit/CallCost.h>

#include <gtest/gtest.h>

#include <cstdint>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST(CallCostTest, CountsTheCpuTimeOfEveryThreadOfTheCall) {
    const testkit::CallCost cost = testkit::measureCall({}, [] {
        // Each thread spins until it has had 300 ms of CPU itself within the call, however busy the
        // machine is (the child's main thread has spent some before the call).
        auto spin = [] {
            volatile unsigned sink = 0;
            const double start = threadCpuSeconds();
            while (threadCpuSeconds() - start < 0.3)
                sink = sink + 1;
        };
        std::thread other(spin);
        spin();
        other.join();
        return std::string("spun");
    });
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, "spun");
    // Sanitizer builds do not promise comparable CPU figures (the harness's contract).
    if (testkit::callLimitsApply()) {
        EXPECT_GE(cost.cpuSeconds, 0.55);
    }
    EXPECT_LT(cost.cpuSeconds, 5.0);
}

TEST(CallCostTest, SeesResidentGrowthButNotWhatPrepareHeld) {
    std::vector<char> prepared;
    const testkit::CallCost cost = testkit::measureCall([&] { prepared.assign(200u << 20, 1); },
                                                        [] {
                                                            std::vector<char> touched(100u << 20, 1);
                                                            return std::to_string(touched[12345]);
                                                        });
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, "1");
    EXPECT_GE(cost.residentGrowth, 90u << 20);
    EXPECT_LT(cost.residentGrowth, 180u << 20);
}

TEST(CallCostTest, AnAllocationPastTheLimitFails) {
    if (!testkit::callLimitsApply())
        GTEST_SKIP() << "sanitizer builds run without the address-space limit";
    const testkit::CallCost cost = testkit::measureCall({}, [] {
        void* block = std::malloc(std::size_t(3) << 30);
        const bool refused = block == nullptr;
        std::free(block);
        return std::string(refused ? "refused" : "granted");
    });
    ASSERT_TRUE(cost.returned) << cost.ending;
    EXPECT_EQ(cost.answer, "refused");
}

TEST(CallCostTest, AHangingOrCrashingCallIsReportedAsNotReturned) {
    const testkit::CallCost hung = testkit::measureCall(
        {},
        [] {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            return std::string("woke");
        },
        testkit::CallLimits{1ull << 30, 0.3});
    EXPECT_FALSE(hung.returned);
    EXPECT_NE(hung.ending.find("wall-time"), std::string::npos) << hung.ending;

    const testkit::CallCost crashed = testkit::measureCall({}, []() -> std::string { std::abort(); });
    EXPECT_FALSE(crashed.returned);
    EXPECT_NE(crashed.ending.find("signal"), std::string::npos) << crashed.ending;
}

// A table's line shows how long each child took, so a row near its wall-time limit is seen before a busy
// machine pushes it over.
TEST(CallCostTest, ReportsTheChildsWallTimeApartFromItsCpu) {
    const testkit::CallCost slept = testkit::measureCall({}, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return std::string("woke");
    });
    ASSERT_TRUE(slept.returned) << slept.ending;
    // The sleep counts in the wall time and never in the CPU time.
    EXPECT_GE(slept.wallSeconds, 0.25);
    EXPECT_NE(slept.figures().find("child"), std::string::npos) << slept.figures();
}

// The same amount of CPU work each time, and no memory: page faults, whose cost moves with what else the
// machine is doing, stay out of a ratio that checks the kit's arithmetic.
std::uint64_t spin(int rounds) {
    volatile std::uint64_t state = 1;
    for (std::int64_t i = 0; i < std::int64_t(rounds) * 20'000'000; ++i)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state;
}

TEST(CallCostTest, AYardstickInTheSameChildMakesTheCostARatio) {
    if (!testkit::callLimitsApply())
        GTEST_SKIP() << "sanitizer builds compare no CPU time and run no yardstick";
    // The picture yardstick's own figures: its CPU time and the memory it made.
    constexpr std::uint64_t kPicture = 64u << 20;
    const testkit::CallCost picture = testkit::measureCallAgainst(
        {}, [] { testkit::fillPicture(kPicture); },
        [] {
            testkit::fillPicture(kPicture);
            return std::string("filled");
        });
    ASSERT_TRUE(picture.returned) << picture.ending;
    EXPECT_GT(picture.yardstickCpuSeconds, 0);
    EXPECT_GE(picture.yardstickResidentGrowth, kPicture * 9 / 10);

    auto spinTimes = [](int times) { return [times] { return std::to_string(spin(times)); }; };
    const auto yardstick = [] { (void)spin(1); };
    const testkit::CallCost same = testkit::measureCallAgainst({}, yardstick, spinTimes(1));
    const testkit::CallCost tenfold = testkit::measureCallAgainst({}, yardstick, spinTimes(10));
    ASSERT_TRUE(same.returned) << same.ending;
    ASSERT_TRUE(tenfold.returned) << tenfold.ending;
    // The same work is one yardstick whatever the machine; ten times the work is well past three.
    EXPECT_LT(same.relativeCpu(), 3.0);
    EXPECT_GT(tenfold.relativeCpu(), 4.0);
}

// The yardstick runs in the child before the call, so the call sees whether it ran. Where no CPU time is
// compared it must not: there it would only add its own time to the row's, far from anything read.
TEST(CallCostTest, TheYardstickRunsOnlyWhereCpuTimeIsCompared) {
    bool ran = false;
    const auto yardstick = [&ran] {
        ran = true;
        testkit::fillPicture(1u << 20);
    };
    const auto call = [&ran] { return std::string(ran ? "after the yardstick" : "alone"); };
    const testkit::CallCost against = testkit::measureCallAgainst({}, yardstick, call);
    const testkit::CallCost cheap = testkit::measureCheapWork({}, call);
    ASSERT_TRUE(against.returned) << against.ending;
    ASSERT_TRUE(cheap.returned) << cheap.ending;
    EXPECT_EQ(against.answer, testkit::callLimitsApply() ? "after the yardstick" : "alone");
    EXPECT_EQ(against.againstYardstick, testkit::callLimitsApply());
    EXPECT_EQ(cheap.againstYardstick, testkit::callLimitsApply());
    if (testkit::callLimitsApply()) {
        EXPECT_GT(cheap.yardstickCpuSeconds, 0);
    } else {
        EXPECT_EQ(against.yardstickCpuSeconds, 0);
        EXPECT_EQ(against.yardstickResidentGrowth, 0u);
        EXPECT_EQ(cheap.yardstickCpuSeconds, 0);
        EXPECT_EQ(against.figures().find("yardstick"), std::string::npos) << against.figures();
    }
    EXPECT_FALSE(ran) << "the yardstick ran in the child, not here";
}

TEST(CallCostTest, ACheapRowsBoundStretchesOnlyWithTheMachinesSlowness) {
    testkit::CallCost cost;
    cost.cpuSeconds = 0.5;
    cost.yardstickCpuSeconds = 0.04; // faster than a quiet machine: the bound stays
    EXPECT_FALSE(cost.withinSecondsHere(0.3));
    cost.yardstickCpuSeconds = 0.16; // twice as slow as a quiet machine
    EXPECT_TRUE(cost.withinSecondsHere(0.3));
    cost.cpuSeconds = 0.7;
    EXPECT_FALSE(cost.withinSecondsHere(0.3));
    cost.yardstickCpuSeconds = 0; // none measured: the bound as given
    cost.cpuSeconds = 0.29;
    EXPECT_TRUE(cost.withinSecondsHere(0.3));
}

} // namespace
