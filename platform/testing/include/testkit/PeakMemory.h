#pragma once

#include <cstdint>

namespace testkit {

// How far the process's resident memory rose above where it stood when this was made, at its
// highest: the kernel's peak is reset at construction (Linux), so the figure covers exactly the
// work done since. Whole process: threads included.
class PeakMemory {
public:
    PeakMemory();
    // Bytes of the peak above the starting resident size (0 when it never rose).
    std::uint64_t growth() const;
    // The process's peak resident size since construction, in bytes.
    std::uint64_t peak() const;
    // The process's resident size now, in bytes.
    static std::uint64_t resident();

private:
    std::uint64_t m_baseline{0};
};

} // namespace testkit
