#include <tesselo/log.h>
#include <tesselo/utilities.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <sched.h>
#include <unistd.h>

namespace TESSELO {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using File = std::unique_ptr<std::FILE, FileCloser>;

// Decimal text to float whatever the process locale: leading blanks and a plus sign are skipped, the
// longest number at the start is taken, and text that starts with no number gives 0.
float parse_number(std::string_view token) {
    const std::size_t start = token.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string_view::npos) {
        return 0.0f;
    }
    token.remove_prefix(start);
    if (token.starts_with('+')) {
        token.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    return result.ec == std::errc{} ? static_cast<float>(value) : 0.0f;
}

// The first line of a small control file, without its line end.
std::optional<std::string> first_line(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    return line;
}

std::optional<int64_t> whole_number(std::string_view text) {
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// CPUs a quota of `quota` microseconds per `period` allows, rounded up; none for no positive quota.
std::optional<int64_t> quota_cpus(std::optional<int64_t> quota, std::optional<int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;
    }
    return *quota / *period + (*quota % *period != 0 ? 1 : 0);
}

// cgroup v2 "<quota> <period>" ("max" for none), then cgroup v1's quota (-1 for none) over its period.
std::optional<int64_t> cgroup_quota_cpus() {
    std::optional<int64_t> cpus;
    if (const auto line = first_line("/sys/fs/cgroup/cpu.max")) {
        const std::string_view text(*line);
        const std::size_t space = text.find(' ');
        if (space != std::string_view::npos) {
            cpus = quota_cpus(whole_number(text.substr(0, space)), whole_number(text.substr(space + 1)));
        }
    }
    const auto quota = first_line("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    const auto period = first_line("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    if (quota && period) {
        if (const auto legacy = quota_cpus(whole_number(*quota), whole_number(*period))) {
            cpus = std::min(cpus.value_or(*legacy), *legacy);
        }
    }
    return cpus;
}

} // namespace

const char* get_version() {
    return "v1.6.5";
}

int32_t get_cpu_core_num() {
    int64_t cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        cpus = CPU_COUNT(&set);
    } else {
        // A mask wider than the set can hold: the processors online are the best known.
        cpus = sysconf(_SC_NPROCESSORS_ONLN);
    }
    if (const auto quota = cgroup_quota_cpus()) {
        cpus = std::min(cpus, *quota);
    }
    return static_cast<int32_t>(std::max<int64_t>(cpus, 1));
}

unsigned char* read_file_into_buffer(const char* path, int32_t& size) {
    size = 0;
    const File file(std::fopen(path, "rb"));
    if (!file) {
        return nullptr;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    const long length = std::ftell(file.get());
    // A length the system cannot report, or one an int32_t cannot hold, is refused rather than truncated.
    if (length <= 0 || length > std::numeric_limits<int32_t>::max()) {
        return nullptr;
    }
    std::rewind(file.get());
    auto buffer = std::make_unique<unsigned char[]>(static_cast<std::size_t>(length));
    const std::size_t read = std::fread(buffer.get(), 1, static_cast<std::size_t>(length), file.get());
    if (read == 0) {
        return nullptr;
    }
    // A file that shrank while being read reports what was actually read.
    size = static_cast<int32_t>(read);
    return buffer.release();
}

void parse_file_float(const char* path, const char* delimiters, std::vector<float>& values) {
    values.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_print("Can not find %s\n", path);
        return;
    }
    const std::string separators(delimiters);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t pos = line.find_first_not_of(separators);
        while (pos != std::string::npos) {
            const std::size_t end = line.find_first_of(separators, pos);
            const std::string token =
                line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            values.push_back(parse_number(token));
            pos = end == std::string::npos ? end : line.find_first_not_of(separators, end);
        }
    }
}

std::string bytes_to_string(const unsigned char* data, int32_t offset, int32_t length) {
    if (length <= 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data + offset), static_cast<std::size_t>(length));
}

int32_t bytes_to_int(const unsigned char* data, int32_t offset, bool big_endian) {
    const unsigned char* p = data + offset;
    const uint32_t value = big_endian
                               ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                               : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    return static_cast<int32_t>(value);
}

} // namespace TESSELO
