#pragma once

// Runs a program of the system on outside data in a process of its own, confined for its whole life, and
// leaves no process of that run behind. For a program with no library to call (the font sanitizer): what a
// library parses runs in the worker instead.
//
// The layers, in the order the process takes them before it starts the program:
// - a PID namespace of its own, with user and network namespaces (no network; no identity that owns anything
//   outside; the program is the namespace's first process, so the kernel ends every process of the namespace
//   when it ends), made with the process; where the kernel refuses them to an unprivileged user, without any;
// - a session and process group of its own;
// - hard limits: the CPU and address space asked, no core file, 64 descriptors, and one process
//   (RLIMIT_NPROC, set inside its user namespace: counted there, it is the program alone);
// - an empty environment and /dev/null as its standard streams; no other descriptor reaches the program;
// - no new privileges;
// - Landlock where the kernel has it: reading the system's libraries (/usr, /lib, /lib64, /etc/ld.so.cache)
//   and the paths the caller names, writing the files it names; running only the program and its loader
//   (the ELF interpreter it names), no other program;
// - a seccomp filter, loaded last, that allows what the program and the dynamic loader need: reading and
//   writing the descriptors it opens, opening and examining paths (Landlock bounds which), its own memory
//   (executable mappings included: the loader maps libraries), its limits read, not set, its clocks, locks
//   and its own signals (SyscallFilter), and starting the program itself once: execveat on a descriptor of
//   the program kept at number 64, which it can never get again (64 descriptors, and no call that duplicates
//   one), execve of any path refused. Everything else fails with EPERM: sockets (socket, socketpair, connect:
//   a Unix socket's path is no file Landlock rules), a signal to any other process, fork, clone and clone3,
//   setsid, ptrace, io_uring, keys, bpf, userfaultfd, namespaces, mounts, memfd_create, raising a limit.
//
// When its answer comes (the program ends), or the wall deadline ends it, the jail kills its process group
// (and the PID namespace with its first process) before reaping it, so that nothing of the run is left.
//
// What holds is in the result (`held`), learned at run time. On this machine's kernel (7.3) every layer does.
// On Debian 12's (6.1): the filter, the limits, the environment, the descriptors, the session and
// no-new-privileges always; the namespaces too where unprivileged user namespaces are allowed (Debian's
// default since Debian 11, kernel.unprivileged_userns_clone=1), unless the machine's setting or a container
// refuses them; Landlock at ABI 2 where the kernel runs it (built in, and active when it is in the list of
// security modules), the rights used here being the first ABI's. Where Landlock is missing, the filter still
// refuses execve, but a program taken over could open any file the user can read and, through the one
// execveat it could aim at a file it opened below number 64... it cannot: the descriptor number is out of
// its reach, so it runs no other program either way; it could read files, but has no way to send them
// anywhere except into the output the caller reads back as data. Without the namespaces, the filter alone
// keeps it from other processes and the network, and the process group kill from leaving any behind.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace sandbox {

class ProgramJail {
public:
    enum Step : std::uint32_t {
        NoNewPrivileges = 1,
        // User and network namespaces.
        Namespaces = 2,
        Landlock = 4,
        Filter = 8,
        // A PID namespace whose first process is the program.
        ProcessNamespace = 16,
    };

    struct Run {
        // The program's path, then its arguments.
        std::string program;
        std::span<const std::string> arguments;
        // Files and folders it may read beneath, besides the system's libraries.
        std::span<const std::string> readable;
        // Files it may write.
        std::span<const std::string> writable;
        std::uint64_t cpuSeconds{1};
        std::uint64_t addressSpace{std::uint64_t(256) << 20};
        // The deadline on the clock on the wall, after which it is killed.
        double wallSeconds{30};
    };

    struct Ended {
        // False when the process could not be made; else its wait status. Exit code 126: its confinement
        // could not be set up (the program did not run); 127: the program could not be started.
        bool started{false};
        int status{0};
        // The layers that held (Step).
        std::uint32_t held{0};
    };

    ProgramJail() = delete;

    static Ended run(const Run& run);
};

} // namespace sandbox
