#include <core/UsableCpuCount.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sched.h>

namespace core {
namespace {

// The first line of a small control file, without its line end.
std::optional<std::string> firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<int64_t> wholeNumber(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// CPUs a quota of `quota` microseconds per `period` allows, rounded up; none for no positive quota.
std::optional<int64_t> quotaCpus(std::optional<int64_t> quota, std::optional<int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    return *quota / *period + (*quota % *period != 0 ? 1 : 0);
}

// cgroup v2: "<quota> <period>", or "max <period>" for none.
std::optional<int64_t> unifiedQuotaCpus(const std::string& root) {
    const auto line = firstLine(root + "/cpu.max");
    if (!line)
        return std::nullopt;
    const std::string_view text(*line);
    const auto space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    return quotaCpus(wholeNumber(text.substr(0, space)), wholeNumber(text.substr(space + 1)));
}

// cgroup v1: the quota is -1 for none.
std::optional<int64_t> legacyQuotaCpus(const std::string& root) {
    const auto quota = firstLine(root + "/cpu/cpu.cfs_quota_us");
    const auto period = firstLine(root + "/cpu/cpu.cfs_period_us");
    if (!quota || !period)
        return std::nullopt;
    return quotaCpus(wholeNumber(*quota), wholeNumber(*period));
}

int affinityCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    // A mask wider than the set can hold: the machine's count is the best known.
    return static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace

int usableCpuCount(std::string_view cgroupRoot) {
    int64_t cpus = affinityCpuCount();
    const std::string root(cgroupRoot);
    for (const auto quota : {unifiedQuotaCpus(root), legacyQuotaCpus(root)})
        if (quota)
            cpus = std::min(cpus, *quota);
    return static_cast<int>(std::max<int64_t>(cpus, 1));
}

} // namespace core
