#pragma once

namespace sandbox {

// How a request to a worker ended.
enum class Outcome {
    Done,
    // The kind's library could not read or do what was asked; the worker stays usable.
    NotDone,
    TookTooLong,
    NeededTooMuchMemory,
    // A crash, another signal, an exit, a short or wrong answer, or a worker that could not enter its
    // sandbox.
    EndedUnexpectedly,
};

} // namespace sandbox
