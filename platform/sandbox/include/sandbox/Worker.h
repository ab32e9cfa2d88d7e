#pragma once

// One running worker: the program corvane-worker (WorkerPool::workerProgram), or a stand-in for it in tests,
// in a process of its own that does the app's work on outside data, one request at a time, behind a CPU
// limit, an address-space limit and a deadline set for each request, in the sandbox it entered before its
// first request (worker/Sandbox.h). Whatever happens inside it is an outcome here, never the app's fault: a
// worker that failed in any way is ended and reaped before `call` returns.
//
// A request's input and output travel in memory both processes map, chosen here: an input of up to
// kAreaInputBytes and an output of up to kAreaOutputBytes through the exchange area, which the two share for
// the worker's life (sealed against a change of size); anything larger through memory files of the request's
// own; an input made once for several requests in its own file (SharedInput: a large font tried in shares);
// an output through a buffer kept for the worker's life when the request names one (keepBuffer: a
// session's frames, which both sides keep mapped from one request to the next).

#include <sandbox/Ceilings.h>
#include <sandbox/Confinement.h>
#include <sandbox/Kind.h>
#include <sandbox/Limits.h>
#include <sandbox/Outcome.h>
#include <sandbox/Output.h>

#include <sys/types.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sandbox {

class MemoryFile;
class SharedInput;

class Worker {
public:
    static constexpr std::size_t kAreaInputBytes = std::size_t(1) << 20;
    static constexpr std::size_t kAreaOutputBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxParameterBytes = 256;
    // Buffers a caller may keep (numbered 1 to kMaxKeptBuffers).
    static constexpr int kMaxKeptBuffers = 7;

    struct Request {
        Kind kind{Kind::SvgDraw};
        // The kind's own parameters, at most kMaxParameterBytes.
        std::span<const std::uint8_t> parameters;
        // What the worker reads (the document, the file).
        std::span<const std::uint8_t> input;
        // Or, in its place, an input made once for several requests (`input` is then not read).
        std::shared_ptr<const SharedInput> sharedInput;
        // Room for what the worker writes: exactly this many bytes when `exactOutput`, else at most this
        // many (an output whose size only the worker learns, which it says in its answer).
        std::size_t outputBytes{0};
        bool exactOutput{true};
        // The kept buffer (keepBuffer) the output is written into, from its start.
        std::optional<int> outputBuffer;
        Limits limits;
        // Whether the answer comes within microseconds (an icon), so that this side looks for it before it
        // sleeps; false for work of a millisecond or more (a frame), where the look would only spin.
        bool answerSoon{true};
    };

    struct Reply {
        Outcome outcome{Outcome::EndedUnexpectedly};
        // The kind's own answer, at most kMaxParameterBytes (Done or NotDone).
        std::vector<std::uint8_t> parameters;
    };

    // What takes the output of a request that was done: a copy of its own (Output::read), or what it needs
    // of it while it runs; false when that failed.
    using Take = std::function<bool(const Output& output)>;

    // Starts `program` with `arguments` after its name, holding no descriptor of this process but its socket
    // (the standard input; the other standard streams are /dev/null), with `ceilings` as its hard limits (or
    // the lower ones this process has) and no core file. Nothing when it cannot be started.
    static std::unique_ptr<Worker> start(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments, const Ceilings& ceilings);
    // Ends the worker (it holds nothing worth keeping once its owner lets it go) and reaps it.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether the worker can take another request (it was not ended, by a failure or by a fork).
    bool usable() const;
    // Whether what is left of its life's CPU ceiling leaves room for a request of `limits`.
    bool hasRoomFor(const Limits& limits) const;
    // What of its sandbox held, as the worker said before its first answer; nothing before that.
    std::optional<Confinement> confinement() const { return m_confinement; }

    // Does `request`; `take` is called when the outcome is Done (an output that cannot be taken is
    // EndedUnexpectedly, an allocation that fails in `take` NeededTooMuchMemory). A request this side cannot
    // place (too many parameters, an output larger than its kept buffer) is EndedUnexpectedly.
    Reply call(const Request& request, const Take& take);

    // A buffer of `bytes` both sides keep mapped for the worker's life, for outputs drawn again and again
    // (a session's frames, a drawing's large pictures): its number, or nothing when it cannot be made or
    // kMaxKeptBuffers are kept. It is handed over with the first request that names it. Kept `at` a number,
    // it takes that number in place of any buffer kept there: this side lets the old one go now, the worker
    // when the new one is handed over (until then it maps the old one, which its address space must hold).
    std::optional<int> keepBuffer(std::size_t bytes, std::optional<int> at = std::nullopt);
    // The kept buffer `index` as mapped here (what the worker last wrote into it); empty when there is none.
    std::span<std::uint8_t> keptBuffer(int index) const;

private:
    struct Placement;

    Worker(pid_t pid, int socket);
    // Places `request`'s input and output (the exchange area, a kept buffer or files of its own) into
    // `placement`; the outcome when it cannot.
    std::optional<Outcome> place(const Request& request, Placement& placement);
    Reply endWith(Outcome outcome);
    Reply reapAfterEnd();
    double cpuSeconds() const;
    // Lowers the worker's soft limit of `resource` to `value`, under its hard limit.
    void limit(int resource, std::uint64_t value);
    // Takes the worker's hello; false when the packet is not one or says the worker is not confined.
    bool takeHello(std::span<const std::uint8_t> packet);

    pid_t m_pid;
    int m_socket;
    // The process that started it: a forked copy of this object must not end or reap it.
    pid_t m_owner;
    std::optional<clockid_t> m_cpuClock;
    // The hard limits it started with, of RLIMIT_CPU (whole seconds) and RLIMIT_AS.
    std::uint64_t m_hardCpu{0};
    std::uint64_t m_hardAddressSpace{0};
    std::uint32_t m_serial{0};
    std::optional<Confinement> m_confinement;
    // The kept buffers: 0 is the exchange area (made on first use). Whether the worker was handed each.
    std::array<std::unique_ptr<MemoryFile>, kMaxKeptBuffers + 1> m_kept;
    std::array<bool, kMaxKeptBuffers + 1> m_handed{};
    bool m_ended{false};
};

} // namespace sandbox
