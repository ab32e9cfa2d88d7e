/*
 * Serves an image to an encoder row by row, either as a pointer into the image or converted into
 * the caller's scratch vector.
 */
#include "EncoderRows.h"

#include "PixelConversion.h"

namespace gfx::codec {

// Keeps a reference, so the image must outlive this object.
EncoderRows::EncoderRows(const Image& image, Image::Format format) : m_image(image), m_format(format) {}

std::size_t EncoderRows::rowBytes() const {
    return std::size_t(width()) * Image::bytesPerPixel(m_format);
}

const std::uint8_t* EncoderRows::row(int y, std::vector<std::uint8_t>& scratch) const {
    if (m_image.format() == m_format)
        return m_image.row(y);
    const std::span<const std::uint8_t> source(m_image.row(y), std::size_t(m_image.bytesPerRow()));
    scratch = pixel::convert(source, m_image.format(), m_format, std::size_t(width()));
    return scratch.data();
}

} // namespace gfx::codec
