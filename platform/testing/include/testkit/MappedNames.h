#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace testkit {

// How many mappings of the process `pid` (this one by default) name `name` in /proc/<pid>/maps: a memory
// file's mappings carry its name ("memfd:worker-kept"), so a test sees which buffers a process still holds.
inline int mappingsNamed(std::string_view name, pid_t pid = ::getpid()) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int found = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos)
            ++found;
    }
    return found;
}

} // namespace testkit
