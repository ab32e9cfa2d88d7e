#pragma once

// PNG files with hand-made text chunks, for the tests and benchmarks of the text limits. Built with zlib
// and the encoder's plain output, not with the decoder under test.
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gfx::pngfixtures {

using PngBytes = std::vector<std::uint8_t>;

inline PngBytes bytesOf(const std::string& text) {
    return PngBytes(text.begin(), text.end());
}

// `text` deflated at level 9 in a zlib stream.
inline PngBytes deflated(const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    PngBytes out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9) !=
        Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// One chunk: length, type, data, CRC.
inline PngBytes pngChunk(const char* type, const PngBytes& data) {
    PngBytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(std::uint8_t(data.size() >> shift));
    // Byte by byte: GCC 12 at -O3 takes a four-byte range insert from a pointer for an over-read.
    for (int i = 0; i < 4; ++i)
        chunk.push_back(std::uint8_t(type[i]));
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(std::uint8_t(crc >> shift));
    return chunk;
}

// A 1×1 opaque PNG of colour (10, 20, 30) with `chunks` between its header and its image data.
inline PngBytes pngWith(const PngBytes& chunks) {
    auto image = Image::fromBuffer(Image::Format::RGBA8, 1, 1, PngBytes{10, 20, 30, 255}, true);
    auto png = image ? ImageEncoder::png(*image, {}) : std::nullopt;
    if (!png)
        throw std::runtime_error("the 1x1 PNG could not be encoded");
    PngBytes out = *png;
    constexpr std::size_t kAfterHeader = 8 + 25;
    out.insert(out.begin() + std::ptrdiff_t(kAfterHeader), chunks.begin(), chunks.end());
    return out;
}

// 250 zTXt chunks, each 8 MiB − 64 bytes of `fill` (zero bytes unless told) deflated at level 9: every
// declared length honest, about 2 MB in all, inflating to 2 GB.
inline PngBytes ztxtBomb(char fill = '\0') {
    PngBytes body = bytesOf(std::string("Comment\0\0", 9));
    const PngBytes packed = deflated(std::string((8u << 20) - 64, fill));
    body.insert(body.end(), packed.begin(), packed.end());
    const PngBytes chunk = pngChunk("zTXt", body);
    PngBytes chunks;
    for (int i = 0; i < 250; ++i)
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    return chunks;
}

} // namespace gfx::pngfixtures
