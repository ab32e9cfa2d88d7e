/*
 * Finds and removes entries in a font's table directories. Both public functions go through
 * directories(), which checks each directory against the size of the bytes, so the reads and
 * writes that follow need no bounds checks of their own. Removal works on a copy of the same
 * length, so the table offsets in the remaining records stay valid.
 */
#include "SfntTables.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gfx::sfnt {

namespace {

constexpr std::size_t kOffsetTableSize = 12;
constexpr std::size_t kRecordSize = 16;

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t read16(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint16_t(p[0] << 8 | p[1]);
}

void write16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

// Where each face's offset table starts: one for a font, one per face for a collection. Empty when the
// bytes are neither, or a directory would run past them.
std::vector<std::size_t> directories(std::string_view font) {
    if (font.size() < kOffsetTableSize)
        return {};
    std::vector<std::size_t> offsets;
    if (font.substr(0, 4) == "ttcf") {
        const std::uint32_t count = read32(font, 8);
        // Dividing the room left, rather than multiplying the count, keeps a huge count from
        // wrapping the sum.
        if (count == 0 || (font.size() - kOffsetTableSize) / 4 < count)
            return {};
        for (std::uint32_t i = 0; i < count; ++i)
            offsets.push_back(read32(font, kOffsetTableSize + 4 * std::size_t(i)));
    } else {
        offsets.push_back(0);
    }
    for (const std::size_t offset : offsets) {
        // The offset is compared with the size first, because the unsigned subtraction would wrap
        // for an offset past the end.
        if (offset > font.size() || font.size() - offset < kOffsetTableSize)
            return {};
        const std::size_t records = read16(font, offset + 4);
        if ((font.size() - offset - kOffsetTableSize) / kRecordSize < records)
            return {};
    }
    return offsets;
}

} // namespace

bool hasTable(std::string_view font, std::string_view tag) {
    for (const std::size_t offset : directories(font)) {
        const std::size_t records = read16(font, offset + 4);
        for (std::size_t i = 0; i < records; ++i)
            if (font.substr(offset + kOffsetTableSize + kRecordSize * i, 4) == tag)
                return true;
    }
    return false;
}

std::optional<std::string> withoutTable(std::string_view font, std::string_view tag) {
    if (tag.size() != 4 || !hasTable(font, tag))
        return std::nullopt;
    std::string out(font);
    // Offsets come from the unchanged input but counts from the copy: when two faces share a
    // directory, the second pass sees the shortened one and removes nothing more.
    for (const std::size_t offset : directories(font)) {
        const std::size_t first = offset + kOffsetTableSize;
        std::size_t records = read16(out, offset + 4);
        // The index stays put after a removal, since the next record has slid into that slot and
        // may carry the same tag.
        for (std::size_t i = 0; i < records;) {
            char* record = out.data() + first + kRecordSize * i;
            if (std::string_view(record, 4) != tag) {
                ++i;
                continue;
            }
            // The records after it move up; the last slot, now unused, is cleared.
            std::memmove(record, record + kRecordSize, kRecordSize * (records - i - 1));
            --records;
            std::memset(out.data() + first + kRecordSize * records, 0, kRecordSize);
        }
        // The directory's search fields follow its new length.
        std::uint16_t power = 1, log = 0;
        // Finds the largest power of two within the count. With 11 records left, power is 8 and
        // log 3, so the fields become 128, 3 and 48; with none left all three are zero.
        while (power * 2 <= records)
            power = std::uint16_t(power * 2), ++log;
        write16(out, offset + 4, std::uint16_t(records));
        write16(out, offset + 6, std::uint16_t(records ? power * kRecordSize : 0));
        write16(out, offset + 8, records ? log : 0);
        write16(out, offset + 10, std::uint16_t(records ? (records - power) * kRecordSize : 0));
    }
    return out;
}

} // namespace gfx::sfnt
