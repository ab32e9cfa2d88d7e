#pragma once

// One running drawing program, which draws the documents handed to it one at a time behind a CPU limit, an
// address-space limit and a deadline. Whatever happens inside it is an outcome here, never the app's
// fault: a process that failed in any way is ended and reaped before `draw` returns.

#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gfx::codec {

class SvgDrawProcess {
public:
    struct Limits {
        // CPU time one drawing may take; the process is ended past it.
        double cpuSeconds{0};
        // Time one drawing may take on the clock on the wall.
        double wallSeconds{0};
        // The whole process's address space while it draws.
        std::uint64_t addressSpace{0};
    };

    enum class Outcome {
        Drawn,
        // The SVG library could not read or draw the document; the process stays usable.
        NotDrawn,
        TookTooLong,
        NeededTooMuchMemory,
        // A crash, another signal, an exit, or a short or wrong answer.
        EndedUnexpectedly,
    };

    // Starts `program` with `arguments` after its name, holding no descriptor of this process but its
    // socket (the standard input; the other standard streams are /dev/null) and writing no core file.
    // Nothing when it cannot be started.
    static std::unique_ptr<SvgDrawProcess> start(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments = {});
    // Ends the process (it holds nothing worth keeping between drawings) and reaps it.
    ~SvgDrawProcess();
    SvgDrawProcess(const SvgDrawProcess&) = delete;
    SvgDrawProcess& operator=(const SvgDrawProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether the process can take another drawing (it was not ended, by a failure or by a fork).
    bool usable() const;

    // Copies the drawn picture's premultiplied BGRA pixels into `pixels`, which must hold exactly its bytes;
    // false when it cannot.
    using ReadPicture = std::function<bool(std::span<std::uint8_t> pixels)>;
    // What takes a drawn picture: reads it into a buffer of its own (the shared picture is not mapped here,
    // so this process holds the picture once); false when the reading failed.
    using Take = std::function<bool(const ReadPicture& read)>;

    // Draws `document` at `width` × `height` pixels, its viewport filling `viewportWidth` × `viewportHeight`
    // from the top left; `take` is called when the outcome is Drawn (a picture that cannot be read is
    // EndedUnexpectedly, an allocation that fails in `take` NeededTooMuchMemory).
    Outcome draw(std::span<const std::uint8_t> document, int width, int height, double viewportWidth,
                 double viewportHeight, const Limits& limits, const Take& take);

private:
    SvgDrawProcess(pid_t pid, int socket);
    Outcome endWith(Outcome outcome);
    Outcome reapAfterEnd();
    double cpuSeconds() const;
    // Lowers the process's soft limit of `resource` to `value`, under the hard limit it started with.
    void limit(int resource, rlim_t value);
    // The exchange area shared with the process (made on first use); null when it cannot be made.
    std::uint8_t* exchangeArea();

    pid_t m_pid;
    int m_socket;
    // The process that started it: a forked copy of this object must not end or reap it.
    pid_t m_owner;
    // The process's CPU clock.
    std::optional<clockid_t> m_cpuClock;
    // The hard limits it started with, of RLIMIT_CPU and RLIMIT_AS.
    rlim_t m_hardCpu{RLIM_INFINITY};
    rlim_t m_hardAddressSpace{RLIM_INFINITY};
    // The exchange area (SvgDrawProtocol.h), mapped here, and whether the process was handed it.
    int m_areaFile{-1};
    std::uint8_t* m_area{nullptr};
    bool m_areaHandedOver{false};
    bool m_ended{false};
};

} // namespace gfx::codec
