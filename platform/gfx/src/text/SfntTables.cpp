/*
 * Reads and rewrites the table directories of fonts held in memory. directories() finds and checks
 * the directory of each face, and the lookups, the removal of a table and the splitting of a font
 * into tables all start from its result. faceOf() copies a single face's tables out, and
 * assembled() turns such faces back into one font with fresh offsets and checksums. The functions
 * share no state, and numbers are big-endian throughout.
 */
#include "SfntTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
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

void append16(std::string& bytes, std::uint16_t value) {
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

void append32(std::string& bytes, std::uint32_t value) {
    append16(bytes, std::uint16_t(value >> 16));
    append16(bytes, std::uint16_t(value & 0xFFFF));
}

// Adds the table up as big-endian 32-bit words modulo 2^32, a short last word filled with zero
// bytes: 00 00 00 01 02 gives 1 + 0x02000000 = 0x02000001.
std::uint32_t checksum(std::string_view table) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (at + k < table.size() ? static_cast<unsigned char>(table[at + k]) : 0u);
        sum += word;
    }
    return sum;
}

// A face's offset table: its version, table count and the search fields that follow the count.
void appendOffsetTable(std::string& out, std::uint32_t version, std::size_t tables) {
    // power is the largest power of two not above the count. Twelve tables give power 8 and log 3,
    // so the fields written after the version are 12, 128, 3 and 64.
    std::uint16_t power = 1, log = 0;
    while (power * 2 <= tables)
        power = std::uint16_t(power * 2), ++log;
    append32(out, version);
    append16(out, std::uint16_t(tables));
    append16(out, std::uint16_t(tables ? power * kRecordSize : 0));
    append16(out, tables ? log : 0);
    append16(out, std::uint16_t(tables ? (tables - power) * kRecordSize : 0));
}

// Where each face's offset table starts: one for a font, one per face for a collection. Empty when the
// bytes are neither, or a directory would run past them.
std::vector<std::size_t> directories(std::string_view font) {
    if (font.size() < kOffsetTableSize)
        return {};
    std::vector<std::size_t> offsets;
    if (font.substr(0, 4) == "ttcf") {
        const std::uint32_t count = read32(font, 8);
        // Dividing the remaining bytes avoids an overflowing product and bounds the count before
        // the loop allocates.
        if (count == 0 || (font.size() - kOffsetTableSize) / 4 < count)
            return {};
        for (std::uint32_t i = 0; i < count; ++i)
            offsets.push_back(read32(font, kOffsetTableSize + 4 * std::size_t(i)));
    } else {
        offsets.push_back(0);
    }
    for (const std::size_t offset : offsets) {
        if (offset > font.size() || font.size() - offset < kOffsetTableSize)
            return {};
        // Covers the directory alone: where the tables themselves lie is not checked here. One
        // face that fails empties the list for the whole collection.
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
    // The copy keeps its length and the tables their places, so the offsets in the remaining
    // records, which count from the start of the file, stay right.
    std::string out(font);
    for (const std::size_t offset : directories(font)) {
        const std::size_t first = offset + kOffsetTableSize;
        // Read from the copy, not from font: when two faces of a collection share one directory,
        // the second visit must see the count the first one shortened.
        std::size_t records = read16(out, offset + 4);
        for (std::size_t i = 0; i < records;) {
            char* record = out.data() + first + kRecordSize * i;
            if (std::string_view(record, 4) != tag) {
                ++i;
                continue;
            }
            // The records after it move up; the last slot, now unused, is cleared.
            std::memmove(record, record + kRecordSize, kRecordSize * (records - i - 1));
            // i stays put, so the record that moved up is tested next. Of A, B, C without B, C
            // takes slot 1, the count is 2 and slot 2 is zeroed.
            --records;
            std::memset(out.data() + first + kRecordSize * records, 0, kRecordSize);
        }
        // The directory's search fields follow its new length.
        std::uint16_t power = 1, log = 0;
        while (power * 2 <= records)
            power = std::uint16_t(power * 2), ++log;
        write16(out, offset + 4, std::uint16_t(records));
        write16(out, offset + 6, std::uint16_t(records ? power * kRecordSize : 0));
        write16(out, offset + 8, records ? log : 0);
        write16(out, offset + 10, std::uint16_t(records ? (records - power) * kRecordSize : 0));
    }
    return out;
}

std::optional<Face> faceOf(std::string_view font) {
    if (font.size() < kOffsetTableSize || font.substr(0, 4) == "ttcf")
        return std::nullopt;
    const auto offsets = directories(font);
    if (offsets.size() != 1)
        return std::nullopt;
    Face face;
    face.version = read32(font, 0);
    const std::size_t records = read16(font, 4);
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t record = kOffsetTableSize + kRecordSize * i;
        // The checksum at record + 4 is passed over, since assembled() computes it afresh.
        const std::uint32_t offset = read32(font, record + 8);
        const std::uint32_t length = read32(font, record + 12);
        if (offset > font.size() || font.size() - offset < length)
            return std::nullopt;
        face.tables.push_back(
            {std::string(font.substr(record, 4)), std::string(font.substr(offset, length))});
    }
    return face;
}

// Works in two passes: offsets first, then bytes, which must be written in the very order the
// first pass placed them. Two faces of ten tables give a 20-byte header, directories at 20 and
// 192, and tables from 364. No faces give an empty string.
std::string assembled(const std::vector<Face>& faces) {
    const bool collection = faces.size() > 1;
    std::size_t header = collection ? kOffsetTableSize + 4 * faces.size() : 0;
    std::vector<std::size_t> directoryAt;
    for (const Face& face : faces) {
        directoryAt.push_back(header);
        header += kOffsetTableSize + kRecordSize * face.tables.size();
    }
    // Each distinct table once, in the order the faces name them, after every directory.
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> placed;
    // These pointers, like the views in the map's keys, look into faces, which must stay unchanged
    // until the bytes are written.
    std::vector<const std::string*> stored;
    std::size_t end = (header + 3) & ~std::size_t(3);
    std::vector<std::vector<std::size_t>> offsets(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (const Face::Table& table : faces[f].tables) {
            const auto key = std::pair<std::string_view, std::string_view>(table.tag, table.bytes);
            // A table seen before yields its first offset. A new 5-byte table at 364 moves end to
            // 372.
            auto [at, added] = placed.emplace(key, end);
            if (added) {
                stored.push_back(&table.bytes);
                end += (table.bytes.size() + 3) & ~std::size_t(3);
            }
            offsets[f].push_back(at->second);
        }
    }
    std::string out;
    out.reserve(end);
    if (collection) {
        out += "ttcf";
        append32(out, 0x00010000);
        append32(out, std::uint32_t(faces.size()));
        for (const std::size_t at : directoryAt)
            append32(out, std::uint32_t(at));
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // The directory lists its tables by tag, as readers that search it expect.
        std::vector<std::size_t> order(faces[f].tables.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Indices are sorted rather than tables because offsets[f] follows the face's own table
        // order.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return faces[f].tables[a].tag < faces[f].tables[b].tag;
        });
        appendOffsetTable(out, faces[f].version, order.size());
        for (const std::size_t i : order) {
            const Face::Table& table = faces[f].tables[i];
            // A tag must be four bytes long, or the fields after it shift and the offsets computed
            // above no longer hold.
            out += table.tag;
            append32(out, checksum(table.bytes));
            append32(out, std::uint32_t(offsets[f][i]));
            append32(out, std::uint32_t(table.bytes.size()));
        }
    }
    out.resize((out.size() + 3) & ~std::size_t(3), '\0');
    for (const std::string* table : stored) {
        out += *table;
        // Zero padding to the same boundary the first pass rounded to, so the next table begins at
        // its recorded offset.
        out.resize((out.size() + 3) & ~std::size_t(3), '\0');
    }
    return out;
}

} // namespace gfx::sfnt
