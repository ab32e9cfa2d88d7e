#include <gfx/ImageDecoder.h>

#include "Codecs.h"
#include "FileBlocks.h"
#include "HeifContainer.h"
#include "JpegHeaderRules.h"
#include "JpegScanBudget.h"
#include "JpegStructure.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

namespace {

// The most a probe reads from the start of a file (WebP and GIF headers, the first bytes of a JPEG).
constexpr std::size_t kHeadBytes = 4096;
// The bytes at the end of a file in which its end mark is looked for.
constexpr std::size_t kTailBytes = 64;
// JPEG segments before the first scan that are walked with read-ahead off; real files have a handful,
// and a file with more is read forward from there (as far as a decode would read).
constexpr int kFewJpegSegments = 128;
// When a file's structure must be walked (a multi-scan JPEG's scan headers, or the first end mark when the
// file's last bytes hold none and nothing says where its appended data starts), it is read forward from
// the start a block at a time, at most what a decode of the file would read (its size limit at the
// default pixel limit).
constexpr std::size_t kWalkBlockBytes = 256 * 1024;
constexpr std::uint64_t kMaxWalkBytes =
    ImageDecoder::kMaxFileBytesPerPixel * ImageDecoder::defaultMaxPixelCount;
// The largest XMP block read for where a photo's appended data starts.
constexpr std::size_t kMaxXmpBytes = 64 * 1024;

using Bytes = std::vector<std::uint8_t>;
using codec::FileBlocks;
using codec::JpegStructure;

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

core::Unexpected<core::Error> tooLarge(const std::filesystem::path& path, const std::string& why) {
    return core::failure("too-large", "the file " + path.string() + " " + why);
}

Bytes readAt(const FileBlocks& file, std::uint64_t offset, std::size_t count) {
    Bytes bytes;
    file.read(offset, count, bytes);
    return bytes;
}

Bytes tailOf(const FileBlocks& file, std::size_t count) {
    const std::uint64_t size = file.size();
    return readAt(file, size - std::min<std::uint64_t>(size, count), count);
}

// The walk's next step, the file read as it goes; More only where what may be read ends.
JpegStructure::Step nextStep(JpegStructure& walk, FileBlocks& file) {
    for (;;) {
        const std::uint64_t at = walk.position();
        const auto window = file.blockAt(at);
        const auto step = walk.next(window, at);
        if (step != JpegStructure::Step::More || at + window.size() >= file.end())
            return step;
    }
}

bool containsEndOfImage(const Bytes& tail) {
    for (std::size_t i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == 0xFF && tail[i + 1] == 0xD9)
            return true;
    return false;
}

constexpr std::string_view kXmpNamespace{"http://ns.adobe.com/xap/1.0/\0", 29};

bool isXmp(const Bytes& body) {
    return body.size() >= kXmpNamespace.size() &&
           std::memcmp(body.data(), kXmpNamespace.data(), kXmpNamespace.size()) == 0;
}

// The sum of the values of every attribute `name`="digits" in `text`; nothing when there is none.
std::optional<std::uint64_t> sumOfAttribute(std::string_view text, std::string_view name) {
    std::optional<std::uint64_t> sum;
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        std::size_t digit = at + name.size();
        if (text.substr(digit, 2) != "=\"")
            continue;
        digit += 2;
        std::uint64_t value = 0;
        std::size_t digits = 0;
        for (; digit < text.size() && text[digit] >= '0' && text[digit] <= '9' && digits < 16;
             ++digit, ++digits)
            value = value * 10 + std::uint64_t(text[digit] - '0');
        if (digits > 0 && digit < text.size() && text[digit] == '"')
            sum = sum.value_or(0) + value;
    }
    return sum;
}

// Where a photo's own data ends, as phones declare it in the XMP block when they append a video: the
// container's items after the primary picture (their lengths, and the padding after it), or the offset
// of the video from the end of the file.
std::optional<std::uint64_t> declaredPictureEnd(std::string_view xmp, std::uint64_t fileSize) {
    std::uint64_t appended = 0;
    if (auto lengths = sumOfAttribute(xmp, "Item:Length"))
        appended = *lengths + sumOfAttribute(xmp, "Item:Padding").value_or(0);
    else if (auto offset = sumOfAttribute(xmp, "MicroVideoOffset"))
        appended = *offset;
    if (appended == 0 || appended >= fileSize)
        return std::nullopt;
    return fileSize - appended;
}

// The body of a marker that the header rules read: from the walk's block when it holds it (tables and
// headers are small), else read on its own.
std::span<const std::uint8_t> ruleBody(FileBlocks& file, const JpegStructure::Marker& marker,
                                       Bytes& storage) {
    const auto block = file.blockAt(marker.bodyOffset());
    if (block.size() >= marker.bodyLength)
        return block.first(marker.bodyLength);
    storage = readAt(file, marker.bodyOffset(), marker.bodyLength);
    return storage;
}

// Walks the markers to the first scan, reading only the EXIF block, the frame, table and scan headers;
// refuses what the decoder refuses at any size: what libjpeg refuses before the first row and the
// decoder's own refusals (JpegHeaderRules, up to the first scan header, and to the end of the image for a
// multi-scan picture, whose scans libjpeg all reads first), the stored picture, a multi-scan picture's
// coefficients and its scans' work, counted from their headers to the end of the image. A single-scan
// file is complete when its last bytes hold the end-of-image marker, or the 2 bytes before where its XMP
// block says the appended data starts; otherwise the walk goes on to the first end-of-image marker.
core::Expected<ImageDecoder::Probe> probeJpeg(FileBlocks& file, const std::filesystem::path& path) {
    ImageDecoder::Probe probe;
    probe.type = ImageDecoder::Type::Jpeg;
    const std::uint64_t fileSize = file.size();
    file.limitTo(kMaxWalkBytes);
    JpegStructure walk;
    codec::JpegHeaderRules rules;
    bool exifRead = false; // the first EXIF block counts, as for the decoder
    std::optional<JpegStructure::Marker> xmp;
    Bytes storage;
    for (int segment = 0;; ++segment) {
        if (segment == kFewJpegSegments)
            file.readForward(kWalkBlockBytes);
        const auto step = nextStep(walk, file);
        const auto& frame = rules.frame();
        if (step == JpegStructure::Step::End)
            return undecodable(path, frame ? "has no JPEG scan" : "has no JPEG frame header");
        if (step != JpegStructure::Step::Marker)
            return undecodable(path, "has a broken JPEG header");
        const auto& marker = walk.marker();
        if (marker.bodyOffset() + marker.bodyLength > fileSize)
            return undecodable(path, "has a broken JPEG header");
        if (marker.code == 0xE1 && marker.bodyLength > 6 && !exifRead && !frame) {
            Bytes body = readAt(file, marker.bodyOffset(), marker.bodyLength);
            if (body.size() == marker.bodyLength && std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
                codec::readExif(body, probe.metadata);
                exifRead = true;
            } else if (!xmp && isXmp(body)) {
                xmp = marker;
            }
        } else if (marker.code == 0xE1 && !xmp && !frame) {
            // After the EXIF block (where phones write it): only its namespace is read here.
            if (isXmp(readAt(file, marker.bodyOffset(),
                             std::min<std::size_t>(marker.bodyLength, kXmpNamespace.size()))))
                xmp = marker;
        }
        const bool hadFrame = frame.has_value();
        std::span<const std::uint8_t> body;
        if (codec::JpegHeaderRules::readsBody(marker.code)) {
            body = ruleBody(file, marker, storage);
            if (body.size() != marker.bodyLength)
                return undecodable(path, "has a broken JPEG header");
        }
        if (const char* refusal = rules.take(marker.code, body))
            return undecodable(path, refusal);
        if (frame && !hadFrame) {
            const int orientation = probe.metadata.exifOrientation.value_or(1);
            const bool turned = orientation >= 5 && orientation <= 8;
            const double width = double(frame->width), height = double(frame->height);
            probe.pixelSize = turned ? Size{height, width} : Size{width, height};
        }
        if (marker.code != JpegStructure::kStartOfScan)
            continue;
        const bool multi = frame->multiScan(rules.scanComponents().size());
        const std::string size = std::to_string(frame->width) + " × " + std::to_string(frame->height);
        if (!frame->storedSizeFits(ImageDecoder::defaultMaxPixelCount, multi))
            return tooLarge(path, "is a JPEG picture of " + size + " pixels, beyond what is decoded");
        if (!multi) {
            if (containsEndOfImage(tailOf(file, kTailBytes)))
                return probe;
            if (xmp) {
                const Bytes xmpBody =
                    readAt(file, xmp->bodyOffset(), std::min<std::size_t>(xmp->bodyLength, kMaxXmpBytes));
                const std::string_view text(reinterpret_cast<const char*>(xmpBody.data()), xmpBody.size());
                const auto end = declaredPictureEnd(text, fileSize);
                if (end && *end > walk.position()) {
                    const Bytes mark = readAt(file, *end - 2, 2);
                    if (mark.size() == 2 && mark[0] == 0xFF && mark[1] == 0xD9)
                        return probe;
                }
            }
        } else if (!frame->coefficientsFit(ImageDecoder::defaultMaxPixelCount)) {
            return tooLarge(path, "is a multi-scan JPEG picture of " + size +
                                      " pixels whose coefficients the decoder cannot hold");
        }
        // Forward to the first end-of-image marker; for a multi-scan picture, every marker to it taken by
        // the rules and every scan charged. (What follows a single scan's data libjpeg reads only after
        // the last row: it does not stop the picture.)
        std::optional<codec::JpegScanBudget> budget;
        if (multi) {
            budget.emplace(*frame);
            if (!budget->charge(rules.scanComponents(), rules.scanFirst(), rules.scanLast()))
                return tooLarge(path, "is a JPEG picture too costly to decode");
        }
        file.readForward(kWalkBlockBytes);
        for (;;) {
            switch (nextStep(walk, file)) {
            case JpegStructure::Step::End:
                return probe;
            case JpegStructure::Step::Marker: {
                if (!budget)
                    continue;
                const auto& next = walk.marker();
                std::span<const std::uint8_t> nextBody;
                if (codec::JpegHeaderRules::readsBody(next.code)) {
                    nextBody = ruleBody(file, next, storage);
                    if (nextBody.size() != next.bodyLength)
                        return undecodable(path, "is a truncated JPEG");
                }
                if (const char* refusal = rules.take(next.code, nextBody))
                    return undecodable(path, refusal);
                if (next.code == JpegStructure::kStartOfScan &&
                    !budget->charge(rules.scanComponents(), rules.scanFirst(), rules.scanLast()))
                    return tooLarge(path, "is a JPEG picture too costly to decode: scan " +
                                              std::to_string(budget->scans()) +
                                              " goes past the budget of its progressive scans");
                continue;
            }
            case JpegStructure::Step::Broken:
                return undecodable(path, "has a broken JPEG marker");
            case JpegStructure::Step::More:
                return undecodable(path, file.end() < fileSize
                                             ? "has no JPEG end within the probe's read budget"
                                             : "is a truncated JPEG");
            }
        }
    }
}

// Walks a PNG's chunks from the first to IEND.
bool pngReachesItsEnd(FileBlocks& reader) {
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
bool gifReachesItsEnd(FileBlocks& reader, const Bytes& head) {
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

// Reads the container's boxes (our own reader: no codec runs here) for the displayed size, as the
// container turns it, and the EXIF item's metadata; refuses what a decode at the default pixel limit
// refuses from the container (the size, a grid's tiles, data past the file's end).
core::Expected<ImageDecoder::Probe> probeHeif(FileBlocks& file, ImageDecoder::Type type,
                                              const std::filesystem::path& path) {
    const codec::HeifContainer::ReadAt read = [&file](std::uint64_t offset, std::size_t count, Bytes& out) {
        return file.read(offset, count, out);
    };
    codec::HeifContainer::Refusal refusal;
    const auto container =
        codec::HeifContainer::read(file.size(), read, ImageDecoder::defaultMaxPixelCount, &refusal);
    if (!container) {
        if (refusal.failure == codec::HeifContainer::Failure::TooLarge)
            return tooLarge(path, refusal.why);
        return undecodable(path, refusal.why.c_str());
    }
    ImageDecoder::Probe probe;
    probe.type = type;
    const auto& displayed = container->primary().displayed;
    probe.pixelSize = {double(displayed.width), double(displayed.height)};
    if (const auto exif = container->exif())
        codec::readHeifExif(readAt(file, exif->offset, std::size_t(exif->length)), probe.metadata);
    return probe;
}

} // namespace

core::Expected<ImageDecoder::Probe> ImageDecoder::probeFile(const std::filesystem::path& path) {
    FileBlocks file(path);
    if (!file.isOpen())
        return unreadable(path);
    const std::uint64_t fileSize = file.size();
    Bytes head = readAt(file, 0, std::size_t(std::min<std::uint64_t>(fileSize, kHeadBytes)));
    const Type type = sniff(head);
    Probe probe;
    probe.type = type;
    switch (type) {
    case Type::Jpeg:
        return probeJpeg(file, path);
    case Type::Png: {
        // Signature, then the IHDR chunk; the file ends with the IEND chunk.
        if (head.size() < 24 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
            return undecodable(path, "has a broken PNG header");
        probe.pixelSize = {double(be32(head.data() + 16)), double(be32(head.data() + 20))};
        Bytes tail = tailOf(file, 12);
        file.limitTo(kMaxWalkBytes);
        file.readForward(kWalkBlockBytes);
        if ((tail.size() < 12 || std::memcmp(tail.data() + 4, "IEND", 4) != 0) && !pngReachesItsEnd(file))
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
        Bytes tail = tailOf(file, 1);
        file.limitTo(kMaxWalkBytes);
        file.readForward(kWalkBlockBytes);
        if ((tail.size() != 1 || tail[0] != 0x3B) && !gifReachesItsEnd(file, head))
            return undecodable(path, "is a truncated GIF");
        break;
    }
    case Type::Heic:
    case Type::Avif:
        return probeHeif(file, type, path);
    case Type::Svg:
    case Type::Unknown:
        return core::failure("unknown-format",
                             "the file " + path.string() + " is not a PNG, JPEG, WebP, GIF, HEIC or AVIF");
    }
    if (probe.pixelSize.isEmpty())
        return undecodable(path, "declares an empty image");
    return probe;
}

} // namespace gfx
