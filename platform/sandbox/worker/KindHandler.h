#pragma once

// The worker's side of a kind of work (sandbox/Kind.h): one handler for each kind, made once for the
// worker's life, warmed up before the worker enters its sandbox and then handed each request of its kind.
// A handler that keeps something from one request to the next (a session's document) keeps it in itself:
// a worker serves one app process, one request at a time.

#include "Protocol.h"

#include <sandbox/Kind.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sandbox::worker {

using protocol::Status;

// One request as the handler sees it, every part of it checked and mapped.
struct Work {
    Kind kind{};
    // The kind's own parameters, as the app sent them (any length up to protocol::kMaxParameterBytes).
    std::span<const std::uint8_t> parameters;
    std::span<const std::uint8_t> input;
    // The room for the output (empty when the request asked for none).
    std::span<std::uint8_t> output;
    // Whether the room is fresh, zero-filled memory; otherwise it holds what an earlier request left.
    bool outputIsZero{false};
};

// What the handler answers besides its status.
struct Reply {
    // How much of the output's room it wrote, from its start.
    std::size_t outputBytes{0};
    // The kind's own answer, sent back as it is.
    std::array<std::uint8_t, protocol::kMaxParameterBytes> parameters{};
    std::size_t parameterBytes{0};

    void setParameters(std::span<const std::uint8_t> bytes) {
        parameterBytes = std::min(bytes.size(), parameters.size());
        std::copy_n(bytes.begin(), parameterBytes, parameters.begin());
    }
};

class KindHandler {
public:
    virtual ~KindHandler() = default;
    virtual Kind kind() const = 0;
    // Does once, before the worker enters its sandbox, what the kind's libraries set up on first use and
    // what they would need a path or another call the filter refuses for (loading their data, their fonts,
    // their configuration), with work of the kind's own, so that the first request finds it done.
    virtual void warmUp() {}
    // Does one request; whatever it does to the process (a crash, the limits reached) ends the worker,
    // and the app sees that. An allocation that fails for the address-space limit answers OutOfMemory by
    // itself (Serve.h).
    virtual Status handle(const Work& work, Reply& reply) = 0;
    // Whether the next request usually follows the answer within microseconds (a menu's icons), so that
    // the worker looks for it before it sleeps; a kind whose requests come a display frame apart says no,
    // and the worker sleeps at once rather than spin for nothing after every answer.
    virtual bool nextRequestSoon() const { return true; }
};

} // namespace sandbox::worker
