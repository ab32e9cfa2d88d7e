#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testkit {

// What one call cost, measured in a child process of its own so that a call that asks for too much,
// hangs or crashes costs the test program nothing and is seen as such.
//
// How a row of a cost table is bounded, so that it holds on a slow, loaded or virtual machine and still
// fails on a call that costs ten times what it should:
// - A row that must be refused, or that is cheap (a few hundredths of a second), keeps an absolute bound
//   with a wide margin (for example 1 s of CPU, 16 MB).
// - A row that does legitimate work (the most a budget admits, a picture at the pixel limit) is bounded
//   against a yardstick: work of the same kind and size measured in the same child in the same run
//   (`measureCallAgainst`), such as filling a picture of the same size (`fillPicture`) or a reference
//   decoder's decode of a plain file of the same pixel count. Its bound is a ratio set to catch a tenfold
//   cost, not a 1.5-fold one: about three times the ratio seen on a quiet machine, and under ten.
//   Page faults, shared caches and other processes slow the yardstick as they slow the call. The yardstick
//   must not run the code under test (a fault there would slow both), it must find its input as the call
//   does (a file both read: read it once in `prepare`, so that neither pays for filling the page cache),
//   and the rows of one picture on either side of a budget share it, so that moving the budget changes
//   their answers, not their bounds.
// - Sanitizer builds compare no CPU time (`callLimitsApply` is false there): their instrumentation
//   slows the code under test and not the libraries a yardstick may use. So they run no yardstick
//   (`measureCallAgainst` and `measureCheapWork` measure the call alone there), and a row that exists only
//   to bound a cost runs there at a size that still gives the answer it checks, or is left to the plain
//   build where another test makes the same call under the sanitizer and checks its answer.
// - A row's wall-time limit is at least ten times what the row takes on a quiet machine, in every build:
//   under a busy machine's load only a hang reaches it.
// - A row that draws or decodes something small does legitimate work too, but no yardstick of its kind is
//   worth its own cost: it keeps its absolute bound on a normal machine, stretched by how much slower
//   than on a quiet one the machine fills a picture in that child (`measureCheapWork`,
//   `withinSecondsHere`).
// - Memory that a row must hold (its picture) is bounded by that size plus a margin of at least twice what
//   the row needs beyond it, not by a round figure the picture nearly fills; any other plain memory bound
//   is at least twice the figure the row shows. Every memory bound goes through `memoryBound`
//   (MemoryBound.h), so that under a sanitizer, whose allocator decides the figure, it only catches a
//   runaway.
// - What the first call in a process sets up (a library's tables, thread pools, thread-local storage, the
//   allocator's first blocks of each size) is not a row's: a memory row warms its child with one call of
//   the same entry point on an ordinary input in `prepare`.
// - Absolute figures (what the most a budget admits costs on a quiet machine) belong to a benchmark.
struct CallCost {
    // The call returned; otherwise `ending` says how the child ended (a signal, the time limit, ...).
    bool returned{false};
    // What the call returned (e.g. "too-large" or "1024x768"), when it returned.
    std::string answer;
    std::string ending;
    // User + system CPU time of the call, every thread of the child included, and the processes the call
    // started (reaped or still running).
    double cpuSeconds{0};
    // How far the child's resident memory rose above where it stood just before the call.
    std::uint64_t residentGrowth{0};
    // With `measureCallAgainst`: the yardstick's CPU time (the larger of its runs just before and just
    // after the call, so that load that comes or goes during the call slows both) and its resident growth.
    double yardstickCpuSeconds{0};
    std::uint64_t yardstickResidentGrowth{0};
    // Whether a yardstick was measured (`measureCallAgainst` with one, in a build that compares CPU time).
    bool againstYardstick{false};
    // Wall time of the whole child (its preparation, the yardstick and the call), the time its
    // `CallLimits::wallSeconds` guards: a table's line shows how far a row is from that limit.
    double wallSeconds{0};

    // The call's CPU time in yardsticks (a yardstick under a millisecond counts as one millisecond).
    double relativeCpu() const;
    // Whether the call stayed within `seconds` of CPU, a bound for a quiet machine, stretched by how much
    // slower the yardstick of `measureCheapWork` ran in this child than it runs on a quiet one.
    bool withinSecondsHere(double seconds) const;
    // The figures for a cost table's line: "returned, cpu 0.24 s (1.59 yardsticks of 0.15 s), +183 MB,
    // child 0.9 s", or how the child ended.
    std::string figures() const;
};

// Whether the address-space limit applies: sanitizer builds map their shadow memory up front, so there
// the call runs without it (and its CPU time is not comparable with the plain build's).
bool callLimitsApply();

struct CallLimits {
    // Address space the call may add to what the child holds before it: an allocation past it fails as
    // it would on a machine without that memory, so a refused 7 GB request is not mistaken for cheap.
    std::uint64_t addressSpace{1ull << 30};
    // Wall time after which the child is killed and the call reported as not returned: only a hang may
    // reach it. The costliest rows, a 64 MP decode held to two decodes by libjpeg in the same child, take
    // 15 s there on a machine loaded four times over, so a minute was too near.
    double wallSeconds{300};
};

// Runs `call` in a forked child. `prepare` runs first in the child, outside the measure (build the input
// there). The child keeps one malloc arena so that its threads do not each reserve one. Call only from a
// test's own thread, before the test program has started threads of its own that the call needs (the
// child has none of them).
CallCost measureCall(const std::function<void()>& prepare, const std::function<std::string()>& call,
                     CallLimits limits = {});

// As `measureCall`, and runs `yardstick` in the same child just before and just after the call, under the
// same limits; its answer is ignored. Where `callLimitsApply` is false the yardstick does not run.
CallCost measureCallAgainst(const std::function<void()>& prepare, const std::function<void()>& yardstick,
                            const std::function<std::string()>& call, CallLimits limits = {});

// As `measureCall`, with `fillPicture` of 64 MiB as the yardstick, for `CallCost::withinSecondsHere`.
CallCost measureCheapWork(const std::function<void()>& prepare, const std::function<std::string()>& call,
                          CallLimits limits = {});

// A yardstick for calls that produce a picture: allocates `bytes`, writes every byte and reads them back,
// as a decoder or a renderer must at least do for its output.
void fillPicture(std::uint64_t bytes);

} // namespace testkit
