#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gfx::codec {

// The directories of an EXIF block (a TIFF structure: byte order, 42, the first directory's offset),
// walked with bounds so that a hostile block costs no more than its size: the first directory, the one
// its next link names (the thumbnail's), and at most one Exif, one GPS and one Interop sub-directory,
// wherever their pointers stand. A pointer back to a directory already read, a second sub-directory of
// one kind or more entries than the budget breaks the block, and nothing of it is read. A pointer or a
// value outside the block is only left out.
class ExifDirectories {
public:
    enum class Directory : std::uint8_t { Primary, Thumbnail, Exif, Gps, Interop };

    struct Entry {
        Directory directory;
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        // The type's size × count bytes, inside the block.
        std::span<const std::uint8_t> value;
    };

    // Entries read from the whole block at most: a real block holds a few hundred.
    static constexpr std::size_t kEntryBudget = 4096;

    // The block's directories; nothing when it is no TIFF structure or breaks the rules.
    static std::optional<ExifDirectories> read(std::span<const std::uint8_t> tiff);

    // The first entry of `tag` in `directory`, if any.
    const Entry* find(Directory directory, std::uint16_t tag) const;
    const std::vector<Entry>& entries() const { return m_entries; }

    // A 16-bit value in the block's byte order.
    std::uint16_t short16(const std::uint8_t* bytes) const;

private:
    explicit ExifDirectories(bool bigEndian) : m_bigEndian(bigEndian) {}

    bool m_bigEndian;
    std::vector<Entry> m_entries;
};

} // namespace gfx::codec
