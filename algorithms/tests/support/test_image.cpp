/*
 * Builds, views and compares 8-bit image buffers whose rows end in guard bytes. The constructor
 * floods the whole buffer with kPadding and then writes just the sample bytes of each row. The
 * random makers start from such an image and overwrite the same sample bytes, so padding_intact
 * can later tell whether a routine strayed past a row. Comparison goes through packed, which drops
 * the guards.
 */
#include "support/test_image.h"

#include <algorithm>
#include <random>

namespace tesselo_test {

// m_stride must be initialised before m_bytes, whose size uses it; the header declares them in
// that order. A 3 x 2 image with 4 channels and padding 5 has a stride of 17 and a buffer of 34
// bytes.
TestImage::TestImage(int width, int height, int channels, int padding, uint8_t fill)
    : m_width(width), m_height(height), m_channels(channels), m_stride(width * channels + padding),
      m_bytes(static_cast<std::size_t>(height) * m_stride, kPadding) {
    for (int y = 0; y < height; ++y) {
        std::fill_n(row(y), row_bytes(), fill);
    }
}

TestImage TestImage::random(int width, int height, int channels, uint32_t seed, int padding) {
    TestImage image(width, height, channels, padding);
    // mt19937 output is fixed by the standard; distributions are not, so bytes come straight from it.
    std::mt19937 engine(seed);
    for (int y = 0; y < height; ++y) {
        std::generate_n(image.row(y), image.row_bytes(),
                        [&] { return static_cast<uint8_t>(engine() >> 24); });
    }
    return image;
}

TestImage TestImage::random_mask(int width, int height, uint32_t seed, int percent, int padding) {
    TestImage image(width, height, 1, padding);
    std::mt19937 engine(seed);
    for (int y = 0; y < height; ++y) {
        std::generate_n(image.row(y), width, [&] {
            return static_cast<uint8_t>(engine() % 100 < static_cast<uint32_t>(percent) ? 255 : 0);
        });
    }
    return image;
}

TESSELO::ImageData TestImage::view(int mode) {
    TESSELO::ImageData view;
    view.data = data();
    view.width = m_width;
    view.height = m_height;
    view.channels = m_channels;
    view.stride = m_stride;
    view.mode = mode;
    return view;
}

// With a padding of 0 the checked range is empty and all_of gives true.
bool TestImage::padding_intact() const {
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* end = row(y) + row_bytes();
        if (!std::all_of(end, row(y) + m_stride, [](uint8_t b) { return b == kPadding; })) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> TestImage::packed() const {
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(m_height) * row_bytes());
    for (int y = 0; y < m_height; ++y) {
        out.insert(out.end(), row(y), row(y) + row_bytes());
    }
    return out;
}

// Strides are left out, so images with different padding are equal when their samples are.
bool TestImage::operator==(const TestImage& other) const {
    return m_width == other.m_width && m_height == other.m_height && m_channels == other.m_channels &&
           packed() == other.packed();
}

std::vector<float> random_floats(std::size_t count, uint32_t seed, float low, float high) {
    std::mt19937 engine(seed);
    std::vector<float> values(count);
    for (float& v : values) {
        // 24 random bits give every representable step of [0, 1) the same chance.
        const float unit = static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f);
        v = low + (high - low) * unit;
    }
    return values;
}

} // namespace tesselo_test
