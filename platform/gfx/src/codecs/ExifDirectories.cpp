/*
 * Walks a TIFF structure into one flat list of entries, each marked with the directory it came
 * from. Directories still to be read wait on a stack that starts with the first one and grows as
 * pointer tags and the thumbnail link turn up. The visited offsets, the one-per-kind flags and a
 * single entry budget are shared by the whole walk, which bounds its work. The entries' values are
 * views into the caller's bytes, so those bytes must outlive the result.
 */
#include "ExifDirectories.h"

#include <algorithm>
#include <array>

namespace gfx::codec {

namespace {

using Directory = ExifDirectories::Directory;

constexpr std::uint16_t kExifPointer = 0x8769;
constexpr std::uint16_t kGpsPointer = 0x8825;
constexpr std::uint16_t kInteropPointer = 0xA005;
constexpr std::uint16_t kTiffMagic = 42;
// Byte order mark (2), the number 42 (2) and the first directory's offset (4).
constexpr std::size_t kHeaderBytes = 8;
// Tag (2), type (2), component count (4), then the value or its offset (4).
constexpr std::size_t kEntryBytes = 12;
// Directory values index an array of this size, so a new kind must raise it.
constexpr std::size_t kDirectoryKinds = 5;

std::uint16_t read16(const std::uint8_t* p, bool bigEndian) {
    return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

// The high half comes first in big-endian data and last in little-endian data: 08 00 00 00 read as
// little-endian is 8.
std::uint32_t read32(const std::uint8_t* p, bool bigEndian) {
    const std::uint32_t high = read16(bigEndian ? p : p + 2, bigEndian);
    const std::uint32_t low = read16(bigEndian ? p + 2 : p, bigEndian);
    return high << 16 | low;
}

// Bytes of one component of a TIFF type; 0 for a type unknown here (its entry is left out).
std::uint64_t typeSize(std::uint16_t type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

// The sub-directory a pointer tag leads to, wherever it stands (as libexif reads them).
std::optional<Directory> pointedDirectory(std::uint16_t tag) {
    switch (tag) {
    case kExifPointer:
        return Directory::Exif;
    case kGpsPointer:
        return Directory::Gps;
    case kInteropPointer:
        return Directory::Interop;
    default:
        return std::nullopt;
    }
}

} // namespace

std::uint16_t ExifDirectories::short16(const std::uint8_t* bytes) const {
    return read16(bytes, m_bigEndian);
}

std::optional<ExifDirectories> ExifDirectories::read(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < kHeaderBytes)
        return std::nullopt;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return std::nullopt;
    if (read16(tiff.data() + 2, bigEndian) != kTiffMagic)
        return std::nullopt;

    ExifDirectories found(bigEndian);
    struct Pending {
        std::uint32_t offset;
        Directory directory;
    };
    std::vector<Pending> pending{{read32(tiff.data() + 4, bigEndian), Directory::Primary}};
    std::vector<std::uint32_t> visited;
    std::array<bool, kDirectoryKinds> pointedAt{};
    std::size_t budget = kEntryBudget;
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        // A directory inside the header or past the end is missing, not hostile.
        if (at.offset < kHeaderBytes || at.offset > tiff.size() - 2)
            continue;
        if (std::find(visited.begin(), visited.end(), at.offset) != visited.end())
            return std::nullopt; // a loop: read again, it would be read without end
        visited.push_back(at.offset);

        const std::size_t declared = read16(tiff.data() + at.offset, bigEndian);
        // Whole entries that fit after the two-byte count: in a 100-byte block, a directory at 80
        // has room for (100 - 80 - 2) / 12 = 1.
        const std::size_t fits = (tiff.size() - at.offset - 2) / kEntryBytes;
        const std::size_t count = std::min(declared, fits); // a cut directory gives what it holds
        if (count > budget)
            return std::nullopt;
        budget -= count;
        const std::uint8_t* first = tiff.data() + at.offset + 2;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = first + i * kEntryBytes;
            const std::uint16_t tag = read16(entry, bigEndian);
            const std::uint16_t type = read16(entry + 2, bigEndian);
            const std::uint32_t components = read32(entry + 4, bigEndian);
            const std::uint8_t* field = entry + 8;
            if (const auto sub = pointedDirectory(tag)) {
                auto& seen = pointedAt[std::size_t(*sub)];
                if (seen)
                    return std::nullopt;
                seen = true;
                // The four-byte field is the sub-directory's offset. The pointer itself is not
                // listed among the entries.
                pending.push_back({read32(field, bigEndian), *sub});
                continue;
            }
            // Computed in 64 bits, where eight bytes times the largest 32-bit count still fits.
            // Zero means an unknown type or no components.
            const std::uint64_t size = typeSize(type) * components;
            if (size == 0)
                continue;
            std::span<const std::uint8_t> value;
            // Up to four bytes stand in the field itself, such as one SHORT in its first two
            // bytes; anything longer is stored elsewhere and the field holds its offset.
            if (size <= 4) {
                value = {field, std::size_t(size)};
            } else {
                const std::uint32_t offset = read32(field, bigEndian);
                // The offset is tested first so that the subtraction cannot wrap, and no sum of
                // offset and size is needed.
                if (offset >= tiff.size() || size > tiff.size() - offset)
                    continue;
                value = tiff.subspan(offset, std::size_t(size));
            }
            found.m_entries.push_back({at.directory, tag, type, components, value});
        }
        // The first directory's next link names the thumbnail's; later links are not followed.
        const std::size_t linkAt = at.offset + 2 + count * kEntryBytes;
        // The link follows the last declared entry, so a directory that was cut short has none to
        // read. A link of 0 means there is no further directory.
        if (at.directory == Directory::Primary && count == declared && linkAt + 4 <= tiff.size()) {
            if (const std::uint32_t next = read32(tiff.data() + linkAt, bigEndian))
                pending.push_back({next, Directory::Thumbnail});
        }
    }
    return found;
}

// When a tag is repeated in a directory, the one read first wins. The pointer leads into this
// object's list and is good only while that list lives.
const ExifDirectories::Entry* ExifDirectories::find(Directory directory, std::uint16_t tag) const {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.directory == directory && entry.tag == tag;
    });
    return found == m_entries.end() ? nullptr : &*found;
}

} // namespace gfx::codec
