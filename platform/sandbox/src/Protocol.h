#pragma once

// What the app and its worker say to each other over their socket (a sequenced-packet pair; the worker's
// standard input). The worker speaks first, once: a Hello, after it entered its sandbox. Then the app sends
// one Request at a time and the worker answers each with one Answer, in order.
//
// A request's input and output lie in memory both processes map (Extent): in a buffer the two keep mapped for
// the worker's life (kept buffer 0 is the exchange area, the others a session's buffers), or in a memory file
// of the request's own. A kept buffer is handed over, its descriptor carried by the request, the first time a
// request names it; after that both sides only map it.

#include <cstddef>
#include <cstdint>

namespace sandbox::protocol {

inline constexpr std::uint32_t kHelloMagic = 0x4c485743;   // "CWHL"
inline constexpr std::uint32_t kRequestMagic = 0x51525743; // "CWRQ"
inline constexpr std::uint32_t kAnswerMagic = 0x4e415743;  // "CWAN"
inline constexpr std::uint32_t kVersion = 1;

// A request's or an answer's parameters, which follow its header in the same packet: the kind's own.
inline constexpr std::size_t kMaxParameterBytes = 256;
// Kept buffers a worker holds at once; buffer 0 is the exchange area.
inline constexpr std::uint32_t kKeptBuffers = 8;
inline constexpr std::uint32_t kAreaBuffer = 0;
// The descriptors one request may carry: every kept buffer, the input's file and the output's.
inline constexpr std::size_t kMaxDescriptors = kKeptBuffers + 2;

// The exchange area: an input of up to kAreaInputBytes at its start, an output of up to kAreaOutputBytes
// after them. A small request (an icon's document and picture) then needs no memory file made, filled,
// handed over and freed for it: on a virtual machine those calls to the kernel cost more than drawing an
// icon.
inline constexpr std::size_t kAreaInputBytes = std::size_t(1) << 20;
inline constexpr std::size_t kAreaOutputBytes = std::size_t(4) << 20;
inline constexpr std::size_t kAreaBytes = kAreaInputBytes + kAreaOutputBytes;

enum class Place : std::uint32_t {
    // Nothing: no input, or no output.
    None = 0,
    // `bytes` at `offset` in kept buffer `kept`.
    Kept = 1,
    // A memory file of exactly `bytes` that the request carries: an input sealed against writing and any
    // change of size, an output (zero-filled) sealed against a change of size.
    File = 2,
};

struct Extent {
    Place place{Place::None};
    std::uint32_t kept{0};
    std::uint64_t offset{0};
    std::uint64_t bytes{0};
};

struct Hello {
    std::uint32_t magic{kHelloMagic};
    std::uint32_t version{kVersion};
    // Confinement::Step bits: the steps of the sandbox the worker tried, and those that held.
    std::uint32_t tried{0};
    std::uint32_t held{0};
    // Why the namespaces did not hold (an errno value), when they were tried.
    std::int32_t namespaceError{0};
    std::uint32_t reserved{0};
};

struct Request {
    std::uint32_t magic{kRequestMagic};
    // A sandbox::Kind.
    std::uint32_t kind{0};
    // Counts the worker's requests; its answer repeats it.
    std::uint32_t serial{0};
    std::uint32_t parameterBytes{0};
    // The kept buffers this request hands over (bit i: buffer i). The descriptors it carries are theirs, in
    // the order of their numbers, then the input's file, then the output's.
    std::uint32_t handedKept{0};
    std::uint32_t reserved{0};
    Extent input;
    Extent output;
};

enum class Status : std::uint32_t {
    Done = 0,
    // The kind's library could not read or do what was asked; the worker stays usable.
    NotDone = 1,
    // An allocation failed: the address-space limit was reached.
    OutOfMemory = 2,
    // The request or its descriptors did not make sense, or no handler serves its kind.
    BadRequest = 3,
};

struct Answer {
    std::uint32_t magic{kAnswerMagic};
    Status status{Status::Done};
    std::uint32_t serial{0};
    std::uint32_t parameterBytes{0};
    // How much of the output's room the worker wrote, from its start.
    std::uint64_t outputBytes{0};
};

} // namespace sandbox::protocol
