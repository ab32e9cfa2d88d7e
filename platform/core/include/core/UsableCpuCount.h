#pragma once

#include <string_view>

namespace core {

// How many CPUs this process may keep busy at once, for sizing its thread pools: the CPUs the calling
// thread's affinity mask allows, capped by a CPU quota of the control group (cgroup v2 `cpu.max`, cgroup v1
// `cpu/cpu.cfs_quota_us` over `cpu/cpu.cfs_period_us`), rounded up. At least 1. A missing, unlimited or
// unreadable quota caps nothing. `cgroupRoot` is where the control groups are mounted.
int usableCpuCount(std::string_view cgroupRoot = "/sys/fs/cgroup");

} // namespace core
