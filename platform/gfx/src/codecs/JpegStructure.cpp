/*
 * Each call resumes at m_position, so a caller carries nothing else from window to window. When a
 * marker's code or length lies beyond the window, the position stays on its FF, and the next
 * window has to hold that byte again. Stepping over a segment may put the position past the
 * window, and calls then give More until a window reaches it.
 */
#include "JpegStructure.h"

#include <cstring>

namespace gfx::codec {

namespace {

constexpr std::uint8_t kTemporary = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;

} // namespace

JpegStructure::Step JpegStructure::next(std::span<const std::uint8_t> window, std::uint64_t windowOffset) {
    const std::uint64_t end = windowOffset + window.size();
    if (m_position < windowOffset)
        return Step::More;
    while (m_position < end) {
        const std::uint8_t* at = window.data() + (m_position - windowOffset);
        if (*at != 0xFF) {
            // Entropy-coded data, or stray bytes that the decoder skips to the next marker.
            const void* found = std::memchr(at, 0xFF, std::size_t(end - m_position));
            if (!found) {
                m_position = end;
                return Step::More;
            }
            m_position =
                windowOffset + std::uint64_t(static_cast<const std::uint8_t*>(found) - window.data());
            continue;
        }
        if (m_position + 1 >= end)
            return Step::More;
        const std::uint8_t code = at[1];
        if (code == 0xFF) { // a fill byte
            // One byte only, so the last FF of a run becomes the marker's offset: FF FF DA at 10
            // gives 11.
            ++m_position;
            continue;
        }
        if (code == 0x00) { // a stuffed FF in entropy-coded data
            m_position += 2;
            continue;
        }
        // Set before the length is read, so after More it may describe an incomplete marker.
        m_marker = {code, m_position, 0};
        if (code == kEndOfImage) {
            m_position += 2;
            return Step::End;
        }
        if (code == kStartOfImage)
            return Step::Broken;
        if (code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) {
            m_position += 2;
            return Step::Marker;
        }
        if (m_position + 4 > end)
            return Step::More;
        const unsigned length = unsigned(at[2]) << 8 | at[3];
        if (length < 2)
            return Step::Broken;
        // The length counts its own two bytes: 00 11 is 17, a body of 15, and the position moves
        // 19.
        m_marker.bodyLength = length - 2;
        m_position += 2 + length;
        return Step::Marker;
    }
    return Step::More;
}

} // namespace gfx::codec
