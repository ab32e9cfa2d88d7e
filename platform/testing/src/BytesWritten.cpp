/*
 * Reads the kernel's running count of bytes this whole process passed to write calls, or 0 when
 * unavailable.
 */
#include <testkit/BytesWritten.h>

#include <fstream>
#include <string>

namespace testkit {

std::uint64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("wchar:"))
            return std::stoull(line.substr(6));
    return 0;
}

} // namespace testkit
