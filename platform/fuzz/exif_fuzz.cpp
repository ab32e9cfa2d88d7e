// The EXIF reader behind every metadata read, probe and decode of a JPEG or WebP: the input is an EXIF
// block (a TIFF structure). Whatever it holds, the walk stays inside the block and within its budget,
// and the block read alone, carried by a JPEG and decoded with it all agree.
#include "PlatformFuzz.h"

#include "Codecs.h"
#include "ExifDirectories.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The most an APP1 segment carries after its length and the "Exif\0\0" header.
constexpr std::size_t kMaxJpegBlock = 65535 - 2 - 6;

// A 2 × 1 picture: a decode turned by the block's orientation comes back 1 × 2.
const Bytes& plainJpeg() {
    static const Bytes jpeg = [] {
        auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 2, 1, Bytes(8, 255), true);
        return gfx::ImageEncoder::jpeg(*image, 0.5).value_or(Bytes{});
    }();
    return jpeg;
}

Bytes jpegWithExif(std::span<const std::uint8_t> block) {
    const Bytes& plain = plainJpeg();
    const std::size_t length = 2 + 6 + block.size();
    const std::uint8_t segment[] = {
        0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    Bytes out;
    out.reserve(plain.size() + sizeof segment + block.size());
    out.insert(out.end(), plain.begin(), plain.begin() + 2);
    out.insert(out.end(), std::begin(segment), std::end(segment));
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), plain.begin() + 2, plain.end());
    return out;
}

} // namespace

int fuzz_exif(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    if (const auto directories = gfx::codec::ExifDirectories::read(block)) {
        if (directories->entries().size() > gfx::codec::ExifDirectories::kEntryBudget)
            abort(); // past the budget
        for (const auto& entry : directories->entries())
            if (entry.value.empty() || entry.value.data() < data ||
                entry.value.data() + entry.value.size() > data + size)
                abort(); // a value outside the block
    }
    // The block as a JPEG carries it (after "Exif\0\0"), and as a WebP chunk may (without).
    Bytes withHeader{'E', 'x', 'i', 'f', 0, 0};
    withHeader.insert(withHeader.end(), block.begin(), block.end());
    gfx::ImageMetadata alone;
    gfx::codec::readExif(withHeader, alone);
    gfx::ImageMetadata bare;
    gfx::codec::readExif(block, bare);
    const bool headed = size >= 6 && std::equal(withHeader.begin(), withHeader.begin() + 6, data);
    if (!headed && !(bare == alone))
        abort(); // the header is optional
    if (size > kMaxJpegBlock || plainJpeg().empty())
        return 0;
    const Bytes jpeg = jpegWithExif(block);
    auto carried = gfx::ImageDecoder::readMetadata(jpeg);
    if (!carried || !(carried.value() == alone))
        abort(); // the JPEG's metadata is the block's
    auto decoded = gfx::ImageDecoder::decode(jpeg);
    if (!decoded)
        abort(); // the picture is kept whatever its metadata
    const int orientation = alone.exifOrientation.value_or(1);
    const bool turned = orientation >= 5 && orientation <= 8;
    if (decoded.value()->pixelWidth() != (turned ? 1 : 2))
        abort(); // turned as its orientation says
    return 0;
}
