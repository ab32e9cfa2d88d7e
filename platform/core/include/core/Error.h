#pragma once

#include <string>

namespace core {

// Why an operation failed: a short stable code for programs to branch on ("unknown-format",
// "not-found") and a message for people and logs.
struct Error {
    std::string code;
    std::string message;

    bool operator==(const Error&) const = default;
};

} // namespace core
