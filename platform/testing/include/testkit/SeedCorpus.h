#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testkit {

// A fuzz target's entry point: 0 for every input it handled (it aborts on a broken promise).
using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

// Runs `entry` on every file of `folder`, a fuzz target's seed corpus, as the fuzzer would: each seed
// must give 0 (a failure names the seed), and a missing or empty folder fails, so a corpus that moved
// is never replayed as nothing.
void replaySeedCorpus(std::string_view folder, FuzzEntry entry);

} // namespace testkit
