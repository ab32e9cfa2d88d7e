#pragma once

#include <tesselo/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesselo_test {

// An 8-bit interleaved image for tests. Rows are `stride` bytes apart; the bytes past the end of each
// row start as kPadding, so a test can check that a routine left them alone. The buffer holds exactly
// height x stride bytes, so the sanitizers catch a routine that reads or writes past it.
class TestImage {
public:
    static constexpr uint8_t kPadding = 0xA5;

    // padding = extra bytes per row beyond width x channels.
    TestImage(int width, int height, int channels, int padding = 0, uint8_t fill = 0);

    // Uniformly random samples from a seeded generator: the same seed gives the same image everywhere.
    static TestImage random(int width, int height, int channels, uint32_t seed, int padding = 0);
    // A single-channel mask of 0 and 255 with about `percent` percent foreground.
    static TestImage random_mask(int width, int height, uint32_t seed, int percent = 50, int padding = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    int stride() const { return m_stride; }
    int row_bytes() const { return m_width * m_channels; }

    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    uint8_t* row(int y) { return m_bytes.data() + static_cast<std::ptrdiff_t>(y) * m_stride; }
    const uint8_t* row(int y) const { return m_bytes.data() + static_cast<std::ptrdiff_t>(y) * m_stride; }
    uint8_t& at(int x, int y, int c = 0) { return row(y)[x * m_channels + c]; }
    uint8_t at(int x, int y, int c = 0) const { return row(y)[x * m_channels + c]; }

    // A descriptor over this image's buffer (valid while the image lives).
    TESSELO::ImageData view(int mode = 0);

    // True when every byte past the end of every row still holds kPadding.
    bool padding_intact() const;
    // Row contents only, padding left out: the image as a packed width x height x channels array.
    std::vector<uint8_t> packed() const;

    bool operator==(const TestImage& other) const;

private:
    int m_width;
    int m_height;
    int m_channels;
    int m_stride;
    std::vector<uint8_t> m_bytes;
};

// Seeded floats uniformly spread over [low, high).
std::vector<float> random_floats(std::size_t count, uint32_t seed, float low, float high);

} // namespace tesselo_test
