#pragma once

#include <tesselo/export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TESSELO {

// The library's version text, "v1.6.5".
TESSELO_API const char* get_version();

// How many CPUs the process may keep busy at once: those the calling thread's affinity mask allows, capped
// by the control group's CPU quota (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us over cpu.cfs_period_us, under
// /sys/fs/cgroup), rounded up; at least 1.
TESSELO_API int32_t get_cpu_core_num();

// Reads a whole file into a new byte array that the caller releases with delete[]; size receives its
// length. Returns null with size 0 when the file cannot be opened, is empty, cannot be measured, or is
// longer than an int32_t can count.
TESSELO_API unsigned char* read_file_into_buffer(const char* path, int32_t& size);

// Reads decimal numbers from a text file: each line (ending at a line feed) is split at any character of
// `delimiters`, runs of delimiters giving no empty token, and each token converted as floating-point text
// (0 when it is no number). values is replaced by the numbers in file order. Logs "Can not find %s\n" and
// leaves values empty when the file cannot be opened.
TESSELO_API void parse_file_float(const char* path, const char* delimiters, std::vector<float>& values);

// length bytes copied from data + offset.
TESSELO_API std::string bytes_to_string(const unsigned char* data, int32_t offset, int32_t length);

// The four bytes at data + offset as a 32-bit integer; big_endian puts the first byte highest.
TESSELO_API int32_t bytes_to_int(const unsigned char* data, int32_t offset, bool big_endian);

} // namespace TESSELO
