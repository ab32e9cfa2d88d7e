#pragma once

#include <gfx/Image.h>

#include <cstdint>
#include <vector>

namespace gfx::codec {

// The rows of an upright image in the pixel format an encoder takes, one at a time: rows already in
// that format are handed out as they are, others are converted one row at a time, so a large picture
// is never copied whole before it is encoded. Read-only; any number of threads, each with its own
// scratch row.
class EncoderRows {
public:
    EncoderRows(const Image& image, Image::Format format);

    Image::Format format() const { return m_format; }
    int width() const { return m_image.pixelWidth(); }
    int height() const { return m_image.pixelHeight(); }
    // Bytes of one row in `format()`.
    std::size_t rowBytes() const;
    // Row `y` in `format()`; a converted row lives in `scratch` until the next call with it.
    const std::uint8_t* row(int y, std::vector<std::uint8_t>& scratch) const;

private:
    const Image& m_image;
    Image::Format m_format;
};

} // namespace gfx::codec
