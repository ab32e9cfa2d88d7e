#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orlin {

// Writes a stream into a pipe whose reader takes it a little at a time (OpenCV's model reader takes 8 KiB
// per read). A writer blocked on a full pipe is woken by every read, so a plain blocking write costs two
// context switches per read: tens of thousands per model. The feeder fills the pipe without blocking, then
// sleeps until the reader has drained it to half, for as long as the reader's pace so far says that takes;
// the reader still finds half a pipe waiting when the feeder writes again.
class PipeFeeder {
public:
    // `fd`: the pipe's writing end, made non-blocking and as large as the system allows here; it stays the
    // caller's to close.
    explicit PipeFeeder(int fd);

    // Writes all of `bytes`; false when the reader has gone (its end closed) or the pipe fails.
    bool write(std::span<const uint8_t> bytes);

    // How many times the feeder has waited for the reader so far.
    std::size_t waits() const { return m_waits; }
    // The pipe's capacity in bytes.
    std::size_t capacity() const { return m_capacity; }

private:
    // Sleeps until the pipe holds half its capacity or less; false when the reader has gone.
    bool waitForRoom();

    int m_fd;
    std::size_t m_capacity;
    double m_bytesPerSecond = 0; // the reader's pace over the last wait (0: not seen yet)
    std::size_t m_waits = 0;
};

} // namespace orlin
