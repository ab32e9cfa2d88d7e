#pragma once

// Runs a program of the system on outside data in a process of its own, confined for its whole life, and
// leaves no process of that run behind. For a program with no library to call (the font sanitizer): what a
// library parses runs in the worker instead.
//
// The layers, in the order the process takes them before it starts the program:
// - a session and process group of its own;
// - user, network and PID namespaces of its own (no network, not even a loopback; no identity that owns
//   anything outside; no other process in sight), the program being the PID namespace's first process, so
//   that the kernel ends every process of the namespace when the program ends; where the kernel refuses a PID
//   namespace, user and network namespaces alone; where it refuses those to an unprivileged user, none;
// - hard limits: the CPU and address space asked, no core file, and one process (RLIMIT_NPROC, set inside
//   its user namespace, where only this run's processes count);
// - an empty environment and /dev/null as its standard streams; no other descriptor reaches the program;
// - no new privileges;
// - Landlock where the kernel has it: reading the system's libraries (/usr, /lib, /lib64, /etc/ld.so.cache)
//   and the paths the caller names, writing the files it names, running only the program and the loader its
//   ELF header names, nothing else on the file system;
// - a seccomp filter, loaded last (SyscallFilter), that allows what the program and the dynamic loader need:
//   reading and writing the descriptors it opens, opening and examining paths (Landlock bounds which), its
//   own memory (executable mappings included: the loader maps libraries), its limits read and never set, its
//   own clocks, glibc's locks, signal handlers, and execve of the program's path as the jail passes it.
//   Everything else fails with EPERM: socket, socketpair, connect (a Unix socket's path is not a file right
//   Landlock rules: only the filter stops a connection to a listener by its path), every signal sent (kill,
//   tgkill, tkill, even to itself: abort() then ends the program by the fault that follows), fork, vfork,
//   clone and clone3, setsid and setpgid, ptrace, io_uring, keys, bpf, userfaultfd, perf events, unshare and
//   setns, mounts, memfd_create, ioctl, raising a limit, and execveat.
// execve is allowed by the address of the path, the only condition a filter can put on it: after the
// program starts, that address means nothing, and a program taken over could place another path there. What
// keeps it from starting another program is Landlock's execute right; where Landlock is missing, it could
// start a program of the system, which inherits the filter, the limits, the namespaces and no new privileges,
// and so can do nothing the sanitizer could not.
//
// When its answer comes (the program ends), or the wall deadline or the caller's stop ends it, the jail kills
// the run's process group before it reaps the process (whose number, still taken, names no other group).
// With a PID namespace the namespace's parent keeps the deadline and the stop, and ends only once the kernel
// has ended every process of the namespace: nothing of the run is left when the jail returns.
//
// What holds is in the result (`held`), learned at run time. On kernel 7.3 every layer does. On Debian 12's
// (6.1): the filter, the session, the limits, the environment, the descriptors and no new privileges always
// (and the filter alone keeps the program from the network, from the app and the session's other processes,
// and from starting a process); the namespaces too where unprivileged user namespaces are allowed (Debian's
// default since Debian 11, kernel.unprivileged_userns_clone=1), unless the machine's setting or a container
// refuses them; Landlock at ABI 2 where the kernel runs it (built in, and active when it is in the list of
// security modules), the rights used here being the first ABI's. Later ABIs (kernel 7.3 answers 11) add
// rights the jail does not ask for: TCP ports (ABI 4), which the network namespace and the refused sockets
// already cover, and scoping signals and abstract Unix sockets to the domain (ABI 6), which the filter
// refuses outright. Where Landlock is missing, a program taken over could read any file the user can, write
// any the user can write, and start another program as above; it can still send nothing anywhere but into
// the output its caller reads back as data.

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
        // A descriptor of the caller's (an eventfd, a pipe's end) that ends the run as the deadline would
        // once it is readable, for a caller that learns meanwhile it has no use for the answer; -1 for none.
        // The program never holds it.
        int stop{-1};
    };

    struct Ended {
        // False when the process could not be made; else its wait status. Exit code 126: its confinement
        // could not be set up (the program did not run); 127: the program could not be started.
        bool started{false};
        int status{0};
        // The layers that held (Step).
        std::uint32_t held{0};
        // Whether the caller's stop came before the run was seen to end.
        bool stopped{false};
    };

    ProgramJail() = delete;

    static Ended run(const Run& run);
};

} // namespace sandbox
