#include "FontTableAlignment.h"

#include <algorithm>
#include <map>
#include <utility>

namespace gfx {

namespace {

constexpr std::size_t kOffsetTableBytes = 12;
constexpr std::size_t kTableRecordBytes = 16;
constexpr std::uint32_t kCollectionTag = 0x74746366; // 'ttcf'

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

void write32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = std::uint8_t(value >> 24);
    bytes[at + 1] = std::uint8_t(value >> 16);
    bytes[at + 2] = std::uint8_t(value >> 8);
    bytes[at + 3] = std::uint8_t(value);
}

std::size_t roundUp4(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// Whether `version` starts a font's table directory (TrueType outlines, CFF outlines, or Apple's tags); a
// WOFF file, or anything else, is left to the sanitizer as it came.
bool isSfntVersion(std::uint32_t version) {
    return version == 0x00010000 || version == 0x4F54544F /* OTTO */ || version == 0x74727565 /* true */ ||
           version == 0x74797031 /* typ1 */;
}

struct Directory {
    std::size_t at;
    std::uint16_t tables;
};

} // namespace

std::optional<std::vector<std::uint8_t>> FontTableAlignment::aligned(std::span<const std::uint8_t> font) {
    if (font.size() < kOffsetTableBytes)
        return std::nullopt;
    // The directories: one for a single font, one a face for a collection.
    std::vector<Directory> directories;
    std::size_t headerBytes = 0;
    if (read32(font, 0) == kCollectionTag) {
        const std::uint32_t version = read32(font, 4);
        const std::uint32_t faces = read32(font, 8);
        if (faces == 0 || faces > kMaxFaces)
            return std::nullopt;
        // Version 2 adds where a signature lies; the signature names the old places, so it is not kept.
        headerBytes = kOffsetTableBytes + 4 * std::size_t(faces) + (version >= 0x00020000 ? 12 : 0);
        if (font.size() < headerBytes)
            return std::nullopt;
        for (std::uint32_t i = 0; i < faces; ++i)
            directories.push_back({read32(font, kOffsetTableBytes + 4 * std::size_t(i)), 0});
    } else {
        directories.push_back({0, 0});
    }
    bool misaligned = false;
    std::size_t directoryBytes = 0;
    std::size_t records = 0;
    for (Directory& directory : directories) {
        if (directory.at > font.size() || font.size() - directory.at < kOffsetTableBytes)
            return std::nullopt;
        if (!isSfntVersion(read32(font, directory.at)))
            return std::nullopt;
        directory.tables = read16(font, directory.at + 4);
        if (directory.tables > kMaxTables)
            return std::nullopt;
        records += directory.tables;
        const std::size_t bytes = kOffsetTableBytes + kTableRecordBytes * directory.tables;
        if (font.size() - directory.at < bytes)
            return std::nullopt;
        directoryBytes += bytes;
        for (std::uint16_t t = 0; t < directory.tables; ++t) {
            const std::size_t record = directory.at + kOffsetTableBytes + kTableRecordBytes * t;
            const std::uint32_t offset = read32(font, record + 8);
            const std::uint32_t length = read32(font, record + 12);
            if (offset > font.size() || font.size() - offset < length)
                return std::nullopt;
            misaligned = misaligned || (offset & 3) != 0;
        }
    }
    if (!misaligned)
        return std::nullopt;

    // The header and directories first, then each table once (faces of a collection share tables by place),
    // each padded to four bytes with zeros as its checksum counts it.
    std::vector<std::uint8_t> out(roundUp4(headerBytes + directoryBytes), 0);
    // Tables that do not overlap fit in what the font held and their padding; overlapping ones would be
    // copied apart and could multiply the font, so such a font goes on as it came.
    const std::size_t room = out.size() + font.size() + 4 * records;
    std::copy(font.begin(), font.begin() + std::ptrdiff_t(headerBytes), out.begin());
    if (headerBytes > kOffsetTableBytes + 4 * directories.size())
        std::fill(out.begin() + std::ptrdiff_t(headerBytes - 12), out.begin() + std::ptrdiff_t(headerBytes),
                  0);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> placed;
    std::size_t directoryAt = headerBytes;
    for (std::size_t face = 0; face < directories.size(); ++face) {
        const Directory& directory = directories[face];
        if (headerBytes > 0)
            write32(out, kOffsetTableBytes + 4 * face, std::uint32_t(directoryAt));
        std::copy_n(font.begin() + std::ptrdiff_t(directory.at), kOffsetTableBytes,
                    out.begin() + std::ptrdiff_t(directoryAt));
        for (std::uint16_t t = 0; t < directory.tables; ++t) {
            const std::size_t record = directory.at + kOffsetTableBytes + kTableRecordBytes * t;
            const std::size_t newRecord = directoryAt + kOffsetTableBytes + kTableRecordBytes * t;
            const std::uint32_t offset = read32(font, record + 8);
            const std::uint32_t length = read32(font, record + 12);
            auto [where, fresh] = placed.try_emplace({offset, length}, std::uint32_t(out.size()));
            if (fresh) {
                if (out.size() + roundUp4(length) > room)
                    return std::nullopt;
                out.insert(out.end(), font.begin() + std::ptrdiff_t(offset),
                           font.begin() + std::ptrdiff_t(offset + length));
                out.resize(roundUp4(out.size()), 0);
            }
            std::copy_n(font.begin() + std::ptrdiff_t(record), 8, out.begin() + std::ptrdiff_t(newRecord));
            write32(out, newRecord + 8, where->second);
            write32(out, newRecord + 12, length);
        }
        directoryAt += kOffsetTableBytes + kTableRecordBytes * directory.tables;
    }
    return out;
}

} // namespace gfx
