#pragma once

#include <cstdint>

namespace sandbox {

// Which steps of its sandbox a worker tried and which held, as it reports them before its first answer.
struct Confinement {
    enum Step : std::uint32_t {
        // PR_SET_NO_NEW_PRIVS.
        NoNewPrivileges = 1,
        // The seccomp filter.
        Filter = 2,
        // New user and network namespaces.
        Namespaces = 4,
    };
    std::uint32_t tried{0};
    std::uint32_t held{0};
    // Why the namespaces did not hold (an errno value).
    int namespaceError{0};

    bool holds(Step step) const { return (held & step) != 0; }
    bool failed(Step step) const { return (tried & step) != 0 && (held & step) == 0; }
};

} // namespace sandbox
