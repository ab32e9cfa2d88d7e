#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace testkit {

// Why this process may not make user and network namespaces of its own, as the kernel answers a child that
// tries (a setting or a container may forbid them); nothing when it may. The sandbox's tests check a
// worker's namespaces only where the kernel allows them.
inline std::optional<std::string> userNamespacesRefusal() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : errno);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::string("the probe for them did not run");
    if (WEXITSTATUS(status) == 0)
        return std::nullopt;
    return std::string("the kernel refuses them: ") + std::strerror(WEXITSTATUS(status));
}

} // namespace testkit
