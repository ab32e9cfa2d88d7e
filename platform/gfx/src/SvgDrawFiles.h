#pragma once

// The memory files a drawing request carries (SvgDrawProtocol.h): both sides take their size, and read
// them whole from their start.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gfx::codec::svgdraw {

inline std::size_t fileBytes(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_size >= 0 ? std::size_t(info.st_size) : 0;
}

inline bool readFile(int fd, std::span<std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

} // namespace gfx::codec::svgdraw
