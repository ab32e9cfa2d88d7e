#include <gfx/ImageDecoder.h>

#include "Codecs.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace gfx {

namespace {

// The most a probe reads from the start of a file (WebP and GIF headers, the first bytes of a JPEG).
constexpr std::size_t kHeadBytes = 4096;
// The bytes at the end of a file in which its end mark is looked for.
constexpr std::size_t kTailBytes = 64;
// JPEG segments walked before the frame header; real files have a handful.
constexpr int kMaxJpegSegments = 128;

using Bytes = std::vector<std::uint8_t>;

unsigned be16(const std::uint8_t* p) {
    return unsigned(p[0]) << 8 | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

core::Unexpected<core::Error> unreadable(const std::filesystem::path& path) {
    return core::failure("unreadable-file", "the file " + path.string() + " cannot be read");
}

core::Unexpected<core::Error> undecodable(const std::filesystem::path& path, const char* why) {
    return core::failure("undecodable", "the file " + path.string() + " " + why);
}

Bytes readAt(std::ifstream& file, std::uint64_t offset, std::size_t count) {
    Bytes bytes(count);
    file.clear();
    file.seekg(std::streamoff(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    bytes.resize(std::size_t(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

bool containsEndOfImage(const Bytes& tail) {
    for (std::size_t i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == 0xFF && tail[i + 1] == 0xD9)
            return true;
    return false;
}

bool isFrameHeader(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments up to the frame header, reading only the EXIF block and the frame header.
core::Expected<ImageDecoder::Probe> probeJpeg(std::ifstream& file, const std::filesystem::path& path,
                                              std::uint64_t fileSize) {
    ImageDecoder::Probe probe;
    probe.type = ImageDecoder::Type::Jpeg;
    std::uint64_t offset = 2;
    bool exifRead = false; // the first EXIF block counts, as for the decoder
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        Bytes head = readAt(file, offset, 4);
        if (head.size() < 4 || head[0] != 0xFF)
            return undecodable(path, "has a broken JPEG header");
        unsigned marker = head[1];
        if (marker == 0xFF) { // fill byte
            ++offset;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return undecodable(path, "has no JPEG frame header");
        const unsigned length = be16(head.data() + 2);
        if (length < 2 || offset + 2 + length > fileSize)
            return undecodable(path, "has a broken JPEG header");
        if (marker == 0xE1 && length > 8 && !exifRead) {
            Bytes body = readAt(file, offset + 4, length - 2);
            if (body.size() == length - 2 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
                codec::readExif(body, probe.metadata);
                exifRead = true;
            }
        } else if (isFrameHeader(marker)) {
            Bytes body = readAt(file, offset + 4, 5);
            if (body.size() < 5)
                return undecodable(path, "has a broken JPEG header");
            const int height = int(be16(body.data() + 1));
            const int width = int(be16(body.data() + 3));
            if (width == 0 || height == 0)
                return undecodable(path, "has an empty JPEG frame");
            const int orientation = probe.metadata.exifOrientation.value_or(1);
            const bool turned = orientation >= 5 && orientation <= 8;
            probe.pixelSize =
                turned ? Size{double(height), double(width)} : Size{double(width), double(height)};
            if (!containsEndOfImage(
                    readAt(file, fileSize - std::min<std::uint64_t>(fileSize, kTailBytes), kTailBytes)))
                return undecodable(path, "is a truncated JPEG");
            return probe;
        }
        offset += 2 + length;
    }
    return undecodable(path, "has too many JPEG segments");
}

} // namespace

core::Expected<ImageDecoder::Probe> ImageDecoder::probeFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file)
        return unreadable(path);
    Bytes head = readAt(file, 0, std::min<std::uint64_t>(fileSize, kHeadBytes));
    const Type type = sniff(head);
    Probe probe;
    probe.type = type;
    switch (type) {
    case Type::Jpeg:
        return probeJpeg(file, path, fileSize);
    case Type::Png: {
        // Signature, then the IHDR chunk; the file ends with the IEND chunk.
        if (head.size() < 24 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
            return undecodable(path, "has a broken PNG header");
        probe.pixelSize = {double(be32(head.data() + 16)), double(be32(head.data() + 20))};
        Bytes tail = readAt(file, fileSize - std::min<std::uint64_t>(fileSize, 12), 12);
        if (tail.size() < 12 || std::memcmp(tail.data() + 4, "IEND", 4) != 0)
            return undecodable(path, "is a truncated PNG");
        break;
    }
    case Type::WebP: {
        int width = 0, height = 0;
        if (head.size() < 12 || !WebPGetInfo(head.data(), head.size(), &width, &height))
            return undecodable(path, "has a broken WebP header");
        // The RIFF header declares the length of everything after its first 8 bytes.
        if (std::uint64_t(le32(head.data() + 4)) + 8 > fileSize)
            return undecodable(path, "is a truncated WebP");
        probe.pixelSize = {double(width), double(height)};
        break;
    }
    case Type::Gif: {
        if (head.size() < 10)
            return undecodable(path, "has a broken GIF header");
        probe.pixelSize = {double(head[6] | head[7] << 8), double(head[8] | head[9] << 8)};
        Bytes tail = readAt(file, fileSize - 1, 1);
        if (tail.size() != 1 || tail[0] != 0x3B)
            return undecodable(path, "is a truncated GIF");
        break;
    }
    case Type::Svg:
    case Type::Unknown:
        return core::failure("unknown-format",
                             "the file " + path.string() + " is not a PNG, JPEG, WebP or GIF");
    }
    if (probe.pixelSize.isEmpty())
        return undecodable(path, "declares an empty image");
    return probe;
}

} // namespace gfx
