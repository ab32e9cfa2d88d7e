/*
 * Loops over POSIX write until the view is empty, dropping what each call took; an empty view
 * returns true without a write.
 */
#include "WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace core::detail {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace core::detail
