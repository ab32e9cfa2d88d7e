#include <gfx/ImageDecoder.h>

#include "Codecs.h"
#include "JpegStructure.h"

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
// When a file's last bytes hold no end mark (data follows it, or the file is cut short), its structure is
// walked from the start to the first end mark, a block at a time, reading at most what a decode of the
// file would read (its size limit at the default pixel limit).
constexpr std::size_t kWalkBlockBytes = 64 * 1024;
constexpr std::uint64_t kMaxWalkBytes =
    ImageDecoder::kMaxFileBytesPerPixel * ImageDecoder::defaultMaxPixelCount;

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

Bytes tailOf(std::ifstream& file, std::uint64_t fileSize, std::size_t count) {
    return readAt(file, fileSize - std::min<std::uint64_t>(fileSize, count), count);
}

// A file read forward a block at a time, within the walk's read budget.
class ForwardReader {
public:
    ForwardReader(std::ifstream& file, std::uint64_t fileSize)
        : m_file(file), m_end(std::min(fileSize, kMaxWalkBytes)) {}

    // The bytes from `offset` to the end of the block that holds them, at least kLookahead of them unless
    // what may be read ends sooner (empty past that end).
    std::span<const std::uint8_t> blockAt(std::uint64_t offset) {
        if (offset >= m_end)
            return {};
        const std::uint64_t blockEnd = m_offset + m_block.size();
        if (offset < m_offset || offset + std::min<std::uint64_t>(kLookahead, m_end - offset) > blockEnd) {
            // Read into the same buffer each time: the walk holds one block.
            m_block.resize(std::size_t(std::min<std::uint64_t>(kWalkBlockBytes, m_end - offset)));
            m_file.clear();
            m_file.seekg(std::streamoff(offset));
            m_file.read(reinterpret_cast<char*>(m_block.data()), std::streamsize(m_block.size()));
            m_block.resize(std::size_t(std::max<std::streamsize>(m_file.gcount(), 0)));
            m_offset = offset;
        }
        return std::span<const std::uint8_t>(m_block).subspan(std::size_t(offset - m_offset));
    }

    // `count` (at most kLookahead) bytes at `offset`, or fewer where what may be read ends.
    std::span<const std::uint8_t> bytesAt(std::uint64_t offset, std::size_t count) {
        const auto block = blockAt(offset);
        return block.first(std::min(block.size(), count));
    }

    // Where what may be read ends: the file's end, or the read budget's.
    std::uint64_t end() const { return m_end; }

    static constexpr std::size_t kLookahead = 16;

private:
    std::ifstream& m_file;
    std::uint64_t m_end;
    std::uint64_t m_offset{0};
    Bytes m_block;
};

// The walk's next step, the file read as it goes; More only where what may be read ends.
codec::JpegStructure::Step nextStep(codec::JpegStructure& walk, ForwardReader& reader) {
    for (;;) {
        const std::uint64_t at = walk.position();
        const auto window = reader.blockAt(at);
        const auto step = walk.next(window, at);
        if (step != codec::JpegStructure::Step::More || at + window.size() >= reader.end())
            return step;
    }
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

// Walks the markers to the frame header, reading only the EXIF block and the frame header; then, unless
// the file's last bytes hold the end-of-image marker, on to the first one (scan data included).
core::Expected<ImageDecoder::Probe> probeJpeg(std::ifstream& file, const std::filesystem::path& path,
                                              std::uint64_t fileSize) {
    ImageDecoder::Probe probe;
    probe.type = ImageDecoder::Type::Jpeg;
    ForwardReader reader(file, fileSize);
    codec::JpegStructure walk;
    bool exifRead = false; // the first EXIF block counts, as for the decoder
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        const auto step = nextStep(walk, reader);
        if (step == codec::JpegStructure::Step::End)
            return undecodable(path, "has no JPEG frame header");
        if (step != codec::JpegStructure::Step::Marker)
            return undecodable(path, "has a broken JPEG header");
        const auto& marker = walk.marker();
        if (marker.code == codec::JpegStructure::kStartOfScan)
            return undecodable(path, "has no JPEG frame header");
        if (marker.bodyOffset() + marker.bodyLength > fileSize)
            return undecodable(path, "has a broken JPEG header");
        if (marker.code == 0xE1 && marker.bodyLength > 6 && !exifRead) {
            Bytes body = readAt(file, marker.bodyOffset(), marker.bodyLength);
            if (body.size() == marker.bodyLength && std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
                codec::readExif(body, probe.metadata);
                exifRead = true;
            }
        } else if (isFrameHeader(marker.code)) {
            Bytes body = readAt(file, marker.bodyOffset(), 5);
            if (body.size() < 5 || marker.bodyLength < 5)
                return undecodable(path, "has a broken JPEG header");
            const int height = int(be16(body.data() + 1));
            const int width = int(be16(body.data() + 3));
            if (width == 0 || height == 0)
                return undecodable(path, "has an empty JPEG frame");
            const int orientation = probe.metadata.exifOrientation.value_or(1);
            const bool turned = orientation >= 5 && orientation <= 8;
            probe.pixelSize =
                turned ? Size{double(height), double(width)} : Size{double(width), double(height)};
            if (containsEndOfImage(tailOf(file, fileSize, kTailBytes)))
                return probe;
            for (;;) {
                switch (nextStep(walk, reader)) {
                case codec::JpegStructure::Step::End:
                    return probe;
                case codec::JpegStructure::Step::Marker:
                    continue;
                case codec::JpegStructure::Step::Broken:
                    return undecodable(path, "has a broken JPEG marker");
                case codec::JpegStructure::Step::More:
                    return undecodable(path, reader.end() < fileSize
                                                 ? "has no JPEG end within the probe's read budget"
                                                 : "is a truncated JPEG");
                }
            }
        }
    }
    return undecodable(path, "has too many JPEG segments");
}

// Walks a PNG's chunks from the first to IEND.
bool pngReachesItsEnd(ForwardReader& reader) {
    std::uint64_t offset = 8;
    for (;;) {
        const auto head = reader.bytesAt(offset, 8);
        if (head.size() < 8)
            return false;
        const std::uint32_t length = be32(head.data());
        if (length > 0x7fffffff)
            return false;
        if (std::memcmp(head.data() + 4, "IEND", 4) == 0)
            return true;
        offset += 12 + std::uint64_t(length); // length, type, data, checksum
    }
}

// Walks a GIF's blocks from the first after the screen descriptor (and its colour table) to the trailer.
bool gifReachesItsEnd(ForwardReader& reader, const Bytes& head) {
    auto colourTableBytes = [](std::uint8_t flags) {
        return flags & 0x80 ? std::uint64_t(3) << ((flags & 7) + 1) : 0;
    };
    // Past a chain of data sub-blocks, each a length byte then that many bytes, ended by an empty one.
    auto skipSubBlocks = [&](std::uint64_t& offset) {
        for (;;) {
            const auto length = reader.bytesAt(offset, 1);
            if (length.empty())
                return false;
            offset += 1 + length[0];
            if (length[0] == 0)
                return true;
        }
    };
    if (head.size() < 13)
        return false;
    std::uint64_t offset = 13 + colourTableBytes(head[10]);
    for (;;) {
        const auto introducer = reader.bytesAt(offset, 1);
        if (introducer.empty())
            return false;
        if (introducer[0] == 0x3B)
            return true;
        if (introducer[0] == 0x21) { // extension: label, then sub-blocks
            offset += 2;
        } else if (introducer[0] == 0x2C) { // image: descriptor, colour table, LZW code size, sub-blocks
            const auto descriptor = reader.bytesAt(offset, 10);
            if (descriptor.size() < 10)
                return false;
            offset += 10 + colourTableBytes(descriptor[9]) + 1;
        } else {
            return false;
        }
        if (!skipSubBlocks(offset))
            return false;
    }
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
        Bytes tail = tailOf(file, fileSize, 12);
        ForwardReader reader(file, fileSize);
        if ((tail.size() < 12 || std::memcmp(tail.data() + 4, "IEND", 4) != 0) && !pngReachesItsEnd(reader))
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
        Bytes tail = tailOf(file, fileSize, 1);
        ForwardReader reader(file, fileSize);
        if ((tail.size() != 1 || tail[0] != 0x3B) && !gifReachesItsEnd(reader, head))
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
