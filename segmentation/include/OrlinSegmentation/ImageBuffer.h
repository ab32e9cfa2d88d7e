#pragma once

#include <tesselo/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace SegMat {

// Pixels that the engine reads or writes, owned together with the descriptor that points at them.
// Moving keeps the pixels where they are; copying is not offered (the copy's descriptor would point at
// the original's pixels).
class ImageBuffer {
public:
    ImageBuffer() = default;
    // Zero-filled and tightly packed (stride = width × channels). Throws std::bad_alloc when the memory
    // cannot be had; a width or height below 1 gives an empty buffer.
    ImageBuffer(int width, int height, int channels) {
        if (width < 1 || height < 1 || channels < 1)
            return;
        m_pixels.assign(
            static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels), 0);
        m_data = {m_pixels.data(), width, height, channels, width * channels, 0, 0};
    }
    ImageBuffer(ImageBuffer&& other) noexcept
        : m_pixels(std::move(other.m_pixels)), m_data(std::exchange(other.m_data, {})) {}
    ImageBuffer& operator=(ImageBuffer&& other) noexcept {
        m_pixels = std::move(other.m_pixels);
        m_data = std::exchange(other.m_data, {});
        return *this;
    }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    bool empty() const { return m_pixels.empty(); }
    int width() const { return m_data.width; }
    int height() const { return m_data.height; }
    int channels() const { return m_data.channels; }

    // The descriptor to hand the engine; it stays valid while this buffer lives and is not moved from.
    TESSELO::ImageData imageData() const { return m_data; }
    void setMode(int mode) { m_data.mode = mode; }

    std::span<uint8_t> pixels() { return m_pixels; }
    std::span<const uint8_t> pixels() const { return m_pixels; }
    uint8_t* row(int y) {
        return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_data.stride);
    }
    const uint8_t* row(int y) const {
        return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_data.stride);
    }

    // Hands the pixels over (tightly packed rows), leaving this buffer empty.
    std::vector<uint8_t> takePixels() && {
        m_data = {};
        return std::move(m_pixels);
    }

private:
    std::vector<uint8_t> m_pixels;
    TESSELO::ImageData m_data;
};

} // namespace SegMat
