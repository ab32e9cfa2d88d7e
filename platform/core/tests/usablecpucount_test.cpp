/*
 * Checks core::usableCpuCount against two inputs: the CPU mask of the calling thread and
 * control-group files below a root folder. A helper picks CPUs the process may really use, another
 * runs the call on a thread pinned to them. Each case writes its files into a temporary root and
 * asks for the count with one and with two CPUs allowed.
 */
#include <core/UsableCpuCount.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

namespace {

// The first `count` CPUs this process may run on; fewer when it may not use that many.
std::vector<int> allowedCpus(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // On failure the list is empty, which makes the table test skip.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && int(cpus.size()) < count; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// The count as seen from a thread of its own held to `cpus` (a thread's mask is what the call reads, so
// the test's other threads keep theirs).
int countOnCpus(const std::vector<int>& cpus, const std::string& root) {
    // Stays -1 when the mask cannot be set, a value that none of the cases expects.
    int count = -1;
    // Joined in the same statement, so the captured references outlive the thread. The 0 given to
    // sched_setaffinity means the calling thread, so the mask ends with it.
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus)
            CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) == 0)
            count = core::usableCpuCount(root);
    }).join();
    return count;
}

TEST(UsableCpuCountTest, AffinityCappedByTheControlGroupQuota) {
    // With a single CPU the mask would already give 1, and a quota's effect could not be seen.
    const auto two = allowedCpus(2);
    if (two.size() < 2)
        GTEST_SKIP() << "this process may use only one CPU";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        int onOne, onTwo;
    };
    // The quota divided by the period is rounded up, then capped by the mask: 50000/100000 gives
    // 1, 100001/100000 gives 2, and 800000/100000 gives 8, cut to the 2 CPUs of the mask. A
    // missing, zero or unreadable number means no quota, so the mask alone decides. When v1 and v2
    // files are both present, the limited one counts, whichever it is.
    const Case cases[] = {
        {"no control files", {}, 1, 2},
        {"v2 unlimited", {{"cpu.max", "max 100000\n"}}, 1, 2},
        {"v2 half a CPU", {{"cpu.max", "50000 100000\n"}}, 1, 1},
        {"v2 a little over one CPU rounds up", {{"cpu.max", "100001 100000\n"}}, 1, 2},
        {"v2 exactly one CPU", {{"cpu.max", "200000 200000"}}, 1, 1},
        {"v2 more than the mask", {{"cpu.max", "800000 100000\n"}}, 1, 2},
        {"v2 no period", {{"cpu.max", "50000\n"}}, 1, 2},
        {"v2 zero period", {{"cpu.max", "50000 0\n"}}, 1, 2},
        {"v2 zero quota", {{"cpu.max", "0 100000\n"}}, 1, 2},
        {"v2 not numbers", {{"cpu.max", "half 100000\n"}}, 1, 2},
        {"v2 empty", {{"cpu.max", ""}}, 1, 2},
        {"v1 unlimited", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 1, 2},
        {"v1 half a CPU", {{"cpu/cpu.cfs_quota_us", "50000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 1, 1},
        {"v1 quota without a period", {{"cpu/cpu.cfs_quota_us", "50000\n"}}, 1, 2},
        {"v1 period trailing text",
         {{"cpu/cpu.cfs_quota_us", "50000\n"}, {"cpu/cpu.cfs_period_us", "1e5\n"}},
         1,
         2},
        {"v2 unlimited, v1 limited",
         {{"cpu.max", "max 100000\n"},
          {"cpu/cpu.cfs_quota_us", "90000\n"},
          {"cpu/cpu.cfs_period_us", "100000\n"}},
         1,
         1},
        {"v2 limited, v1 unlimited",
         {{"cpu.max", "20000 100000\n"},
          {"cpu/cpu.cfs_quota_us", "-1\n"},
          {"cpu/cpu.cfs_period_us", "100000\n"}},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, so no control file carries over from the one before.
        testkit::TemporaryFolder root;
        for (const auto& [name, text] : c.files)
            root.write(name, text);
        EXPECT_EQ(countOnCpus({two[0]}, root.path().string()), c.onOne);
        EXPECT_EQ(countOnCpus(two, root.path().string()), c.onTwo);
    }
}

TEST(UsableCpuCountTest, OneCpuOnTheRealControlGroups) {
    // Whatever quota the machine sets, a single allowed CPU is the answer.
    EXPECT_EQ(countOnCpus(allowedCpus(1), "/sys/fs/cgroup"), 1);
}

} // namespace
