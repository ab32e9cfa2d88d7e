#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

// EXIF blocks built byte by byte (little-endian TIFF structures), the hostile ones among them, and the
// JPEG that carries one. Header-only: the metadata readers' tests, the photo-library flow and the fuzz
// seeds build the same files.
namespace testkit::exif {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kSoftware = 0x0131;
constexpr std::uint16_t kExifPointer = 0x8769;
constexpr std::uint16_t kGpsPointer = 0x8825;
constexpr std::uint16_t kInteropPointer = 0xA005;
constexpr std::uint16_t kDateTimeOriginal = 0x9003;

constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// A directory entry: `value` is the inline value (a short in its low half) or the offset of the data
// or of the directory pointed at.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

inline void put16(Bytes& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, std::uint16_t(value));
    put16(out, std::uint16_t(value >> 16));
}

// The TIFF header naming the first directory at offset 8.
inline Bytes tiffHeader() {
    return {'I', 'I', 42, 0, 8, 0, 0, 0};
}

// The bytes of one directory (2 + 12 per entry + 4), appended to `out`.
inline void appendDirectory(Bytes& out, const std::vector<Entry>& entries, std::uint32_t next = 0) {
    put16(out, std::uint16_t(entries.size()));
    for (const Entry& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        put32(out, e.value);
    }
    put32(out, next);
}

inline std::uint32_t directorySize(std::size_t entries) {
    return std::uint32_t(2 + 12 * entries + 4);
}

inline Entry orientation(int value) {
    return {kOrientation, kShort, 1, std::uint32_t(value)};
}

// The first directory: orientation 6, then `pointers` Exif and GPS pointers in turn, every one aiming
// back at that same directory (at 3,000 pointers, 36 KB).
inline Bytes pointersToFirstDirectory(int pointers) {
    std::vector<Entry> entries{orientation(6)};
    for (int i = 0; i < pointers; ++i)
        entries.push_back({i % 2 ? kGpsPointer : kExifPointer, kLong, 1, 8});
    Bytes out = tiffHeader();
    appendDirectory(out, entries);
    return out;
}

// The first directory, orientation 6, whose Exif pointer and next-directory link both aim at itself.
inline Bytes selfPointingDirectory() {
    Bytes out = tiffHeader();
    appendDirectory(out, {orientation(6), {kExifPointer, kLong, 1, 8}}, 8);
    return out;
}

// The first directory (orientation 6) and a chain of `depth` sub-directories, each pointing at the next
// with an Exif, GPS or Interop pointer in turn.
inline Bytes nestedDirectories(int depth) {
    constexpr std::uint16_t kinds[] = {kExifPointer, kGpsPointer, kInteropPointer};
    Bytes out = tiffHeader();
    std::uint32_t next = 8 + directorySize(2);
    appendDirectory(out, {orientation(6), {kinds[0], kLong, 1, next}});
    for (int level = 1; level <= depth; ++level) {
        if (level == depth) {
            appendDirectory(out, {});
            break;
        }
        next += directorySize(1);
        appendDirectory(out, {{kinds[level % 3], kLong, 1, next}});
    }
    return out;
}

// `jpeg` with an APP1 segment holding "Exif\0\0" and `tiff` right after its start marker.
inline Bytes jpegWithExif(const Bytes& jpeg, const Bytes& tiff) {
    const std::size_t length = 2 + 6 + tiff.size();
    const std::uint8_t segment[] = {
        0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    Bytes out;
    out.reserve(jpeg.size() + sizeof segment + tiff.size());
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), std::begin(segment), std::end(segment));
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace testkit::exif
