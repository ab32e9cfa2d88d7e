#pragma once

#include <cstdint>
#include <span>

namespace gfx::codec {

// Follows a JPEG file's markers the way libjpeg reads them, without decoding anything: segments (skipped
// by their declared length), the entropy-coded data after a scan header (with its stuffed FF 00 bytes),
// fill bytes (a run of FF before a marker), stray bytes between markers and the parameterless markers
// (RSTn, TEM), up to the first end-of-image marker. The file comes in windows, each a run of its bytes at
// an offset, so a caller can read it a block at a time; a segment's body is stepped over, never needed.
class JpegStructure {
public:
    struct Marker {
        std::uint8_t code{0};
        // Where its FF stands in the file.
        std::uint64_t offset{0};
        // The bytes of its body, after the two-byte length (0 for a parameterless marker).
        std::uint32_t bodyLength{0};

        std::uint64_t bodyOffset() const { return offset + 4; }
    };

    enum class Step {
        Marker, // a marker other than the end of the image, in `marker()`
        End,    // the end-of-image marker; `position()` is the byte after it
        More,   // the window ends: call again with a window holding `position()` and what follows
        Broken, // a second start-of-image marker or a length under 2, which the decoder refuses
    };

    // Starts at `offset`: the byte after the start-of-image marker, or anywhere between two markers.
    explicit JpegStructure(std::uint64_t offset = 2) : m_position(offset) {}

    // The next step, reading `window`: the file's bytes from `windowOffset`, at most `position()`.
    Step next(std::span<const std::uint8_t> window, std::uint64_t windowOffset);

    const Marker& marker() const { return m_marker; }
    std::uint64_t position() const { return m_position; }

    static constexpr std::uint8_t kStartOfScan = 0xDA;

private:
    std::uint64_t m_position;
    Marker m_marker;
};

} // namespace gfx::codec
