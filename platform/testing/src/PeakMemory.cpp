/*
 * Measures how far resident memory climbs above its level at construction: the constructor resets
 * the kernel's high-water mark, and growth() reads it back later. The mark belongs to the whole
 * process, so other threads count and a second instance resets it for the first.
 */
#include <testkit/PeakMemory.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace testkit {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t statusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a name from matching a longer one; stoull skips the blanks and stops
        // before "kB".
        if (line.rfind(name + ":", 0) == 0)
            return std::stoull(line.substr(name.size() + 1)) * 1024;
    }
    ADD_FAILURE() << name << " is not in /proc/self/status";
    return 0;
}

} // namespace

PeakMemory::PeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5"; // resets the peak resident size to the current one
    reset.close();
    EXPECT_TRUE(reset) << "the peak resident size could not be reset";
    m_baseline = statusBytes("VmRSS");
}

std::uint64_t PeakMemory::growth() const {
    const std::uint64_t highest = peak();
    // The values are unsigned, so a peak below the baseline would wrap.
    return highest > m_baseline ? highest - m_baseline : 0;
}

std::uint64_t PeakMemory::peak() const {
    return statusBytes("VmHWM");
}

std::uint64_t PeakMemory::resident() {
    return statusBytes("VmRSS");
}

} // namespace testkit
