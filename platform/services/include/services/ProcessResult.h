#pragma once

#include <string>

namespace services {

// How a launched program ended, as far as its launcher knows.
struct ProcessResult {
    enum class Outcome {
        // It ran and exited with `exitCode`.
        Exited,
        // A signal ended it.
        Signalled,
        // It could not be started (`reason` says why).
        NotStarted,
        // It was still running when its time limit passed (it is left running).
        TimedOut,
    };

    Outcome outcome{Outcome::NotStarted};
    int exitCode{-1};
    std::string reason;

    bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }

    bool operator==(const ProcessResult& other) const = default;
};

} // namespace services
