#pragma once

// The memory files a request carries (Protocol.h): both sides take their size from the file itself.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace sandbox {

// The size of the file `fd` names (0 when it has none): where its end is, which needs no call that could
// look up a path (the worker's filter allows none).
inline std::size_t fileBytes(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    return end > 0 ? std::size_t(end) : 0;
}

} // namespace sandbox
