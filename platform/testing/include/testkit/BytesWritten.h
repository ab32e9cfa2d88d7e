#pragma once

#include <cstdint>

namespace testkit {

// Bytes this process has written so far, as its write calls asked for them (files, pipes and the terminal
// alike): the difference over a call says whether it wrote what it should not have.
std::uint64_t bytesWritten();

} // namespace testkit
