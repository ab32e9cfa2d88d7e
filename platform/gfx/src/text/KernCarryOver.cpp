/*
 * Carries a font's 'kern' table over to its sanitized copy in two steps. The first parses the
 * original's table, accepts it only if its pairs are well formed and both fonts have the same
 * number of glyphs, and writes it afresh; the second builds a new font file with such a table
 * added. Reads from the input fonts go through bounds-checked big-endian helpers whose empty
 * result ends the work. The first step reports refusal with an empty optional, the second with an
 * empty vector.
 */
#include "KernCarryOver.h"

#include <algorithm>

namespace gfx {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t tagOf(const char (&tag)[5]) {
    // Packs the letters in file order, so "kern" becomes 0x6B65726E. Going through an unsigned
    // byte keeps a signed char from spreading its sign bit.
    return std::uint32_t(std::uint8_t(tag[0])) << 24 | std::uint32_t(std::uint8_t(tag[1])) << 16 |
           std::uint32_t(std::uint8_t(tag[2])) << 8 | std::uint32_t(std::uint8_t(tag[3]));
}

constexpr std::uint32_t kCollection = tagOf("ttcf");
constexpr std::uint32_t kKern = tagOf("kern");
constexpr std::uint32_t kMaxp = tagOf("maxp");
// A format-0 subtable that kerns horizontally: no minimum, no cross-stream, no override.
constexpr std::uint16_t kHorizontalFormat0 = 0x0001;

std::optional<std::uint32_t> read32(Bytes bytes, std::size_t at) {
    // The position is checked first so that the subtraction cannot wrap. In 10 bytes a read at 6
    // succeeds and one at 7 does not.
    if (at > bytes.size() || bytes.size() - at < 4)
        return std::nullopt;
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::optional<std::uint16_t> read16(Bytes bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 2)
        return std::nullopt;
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    // Has no bounds check: the vector must already reach at + 4 bytes.
    out[at] = std::uint8_t(value >> 24);
    out[at + 1] = std::uint8_t(value >> 16);
    out[at + 2] = std::uint8_t(value >> 8);
    out[at + 3] = std::uint8_t(value);
}

// Where face `face`'s table directory starts: 0 for a single font.
std::optional<std::size_t> directoryOf(Bytes font, std::uint32_t face) {
    const auto tag = read32(font, 0);
    if (!tag)
        return std::nullopt;
    if (*tag != kCollection)
        return face == 0 ? std::optional<std::size_t>(0) : std::nullopt;
    const auto faces = read32(font, 8);
    if (!faces || face >= *faces)
        return std::nullopt;
    // The collection's offsets start at byte 12, so face 2 is read at byte 20. The offset found is
    // not checked here; reads made through it are.
    return read32(font, 12 + 4 * std::size_t(face));
}

// The bytes of table `wanted` of the face whose directory starts at `directory`, when they lie in the file.
std::optional<Bytes> tableOf(Bytes font, std::size_t directory, std::uint32_t wanted) {
    const auto tables = read16(font, directory + 4);
    if (!tables)
        return std::nullopt;
    for (std::size_t i = 0; i < *tables; ++i) {
        // Each 16-byte record holds tag, checksum, offset and length. Offsets count from the start
        // of the file, even for a face of a collection, and the first record with the tag decides.
        const std::size_t record = directory + 12 + 16 * i;
        const auto tag = read32(font, record);
        const auto offset = read32(font, record + 8);
        const auto length = read32(font, record + 12);
        if (!tag || !offset || !length)
            return std::nullopt;
        if (*tag != wanted)
            continue;
        if (*offset > font.size() || font.size() - *offset < *length)
            return std::nullopt;
        return font.subspan(*offset, *length);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> glyphCount(Bytes font, std::size_t directory) {
    const auto maxp = tableOf(font, directory, kMaxp);
    return maxp ? read16(*maxp, 4) : std::nullopt;
}

struct Pair {
    // With the left glyph in the high half, comparing these numbers orders pairs by left and then
    // right glyph: 3 and 5 give 0x00030005.
    std::uint32_t glyphs; // left << 16 | right
    std::uint16_t value;
};

// The pairs of each format-0 horizontal subtable of `kern` (version 0), for a face of `glyphs` glyphs;
// nothing when the table cannot be read.
std::optional<std::vector<std::vector<Pair>>> pairsOf(Bytes kern, std::uint16_t glyphs) {
    const auto version = read16(kern, 0);
    const auto count = read16(kern, 2);
    if (!version || !count || *version != 0)
        return std::nullopt;
    std::vector<std::vector<Pair>> subtables;
    std::size_t at = 4;
    for (std::uint16_t s = 0; s < *count; ++s) {
        const auto length = read16(kern, at + 2);
        const auto coverage = read16(kern, at + 4);
        if (!length || !coverage)
            return std::nullopt;
        std::size_t next = at + *length;
        if (*coverage == kHorizontalFormat0) {
            const auto pairs = read16(kern, at + 6);
            if (!pairs)
                return std::nullopt;
            // A subtable has 14 bytes of header and 6 for each pair. With 11,000 pairs that is
            // 66,014, which a 16-bit length states as 478, so the next subtable is found from the
            // pair count instead.
            const std::size_t bytes = 14 + 6 * std::size_t(*pairs);
            // The length of a subtable of more pairs than it can say is what its pairs take, modulo 2^16.
            if ((bytes & 0xFFFF) != *length || kern.size() - at < bytes)
                return std::nullopt;
            next = at + bytes;
            std::vector<Pair> subtable;
            subtable.reserve(*pairs);
            for (std::size_t p = 0; p < *pairs; ++p) {
                const std::size_t record = at + 14 + 6 * p;
                // The optionals can be dereferenced unchecked because the size test above covers
                // the whole run of pairs.
                const std::uint32_t key = *read32(kern, record);
                const std::uint16_t value = *read16(kern, record + 4);
                // The search that finds a pair needs them in order, each once.
                if ((key >> 16) >= glyphs || (key & 0xFFFF) >= glyphs ||
                    (!subtable.empty() && key <= subtable.back().glyphs))
                    return std::nullopt;
                subtable.push_back({key, value});
            }
            if (!subtable.empty())
                subtables.push_back(std::move(subtable));
        } else if (*length < 6) {
            // Subtables of other kinds are skipped by their stated length. One shorter than its
            // own 6-byte header is refused, and a length of zero would not advance at all.
            return std::nullopt;
        }
        if (next > kern.size())
            return std::nullopt;
        at = next;
    }
    return subtables;
}

} // namespace

std::optional<std::vector<std::uint8_t>> KernCarryOver::rebuilt(Bytes original, std::uint32_t originalFace,
                                                                Bytes sanitized) {
    const auto sanitizedTag = read32(sanitized, 0);
    // A sanitized font that still has the table needs nothing carried over.
    if (!sanitizedTag || *sanitizedTag == kCollection || tableOf(sanitized, 0, kKern))
        return std::nullopt;
    const auto directory = directoryOf(original, originalFace);
    if (!directory)
        return std::nullopt;
    const auto kern = tableOf(original, *directory, kKern);
    const auto glyphs = glyphCount(sanitized, 0);
    // Pairs name glyphs by index, so equal counts are required as a sign that the numbering was
    // kept. An original without a readable count compares unequal and is refused as well.
    if (!kern || !glyphs || glyphCount(original, *directory) != glyphs)
        return std::nullopt;
    const auto subtables = pairsOf(*kern, *glyphs);
    if (!subtables || subtables->empty())
        return std::nullopt;
    std::vector<std::uint8_t> table;
    put16(table, 0);
    put16(table, 0); // the count of subtables, set below
    std::size_t written = 0;
    for (const auto& pairs : *subtables) {
        // Long subtables are cut into pieces because the length field written below has 16 bits,
        // enough for at most 10,920 pairs (14 + 6 · 10,920 = 65,534). Each pair lands in one
        // piece, and the pieces stay sorted.
        for (std::size_t start = 0; start < pairs.size(); start += kMaxPairsPerSubtable) {
            const std::size_t count = std::min(kMaxPairsPerSubtable, pairs.size() - start);
            // Checked before anything of the piece is written; the second test keeps the subtable
            // count within its 16 bits.
            if (table.size() + 14 + 6 * count > kMaxTableBytes || written == 0xFFFF)
                return std::nullopt;
            // Finds the largest power of two not above the count, for the binary search fields.
            // Ten pairs give power 8 and selector 3, hence a search range of 48 and a remainder of
            // 12.
            std::size_t power = 1;
            std::uint32_t selector = 0;
            while (power * 2 <= count) {
                power *= 2;
                ++selector;
            }
            put16(table, 0);
            put16(table, std::uint32_t(14 + 6 * count));
            put16(table, kHorizontalFormat0);
            put16(table, std::uint32_t(count));
            put16(table, std::uint32_t(6 * power));
            put16(table, selector);
            put16(table, std::uint32_t(6 * (count - power)));
            for (std::size_t p = start; p < start + count; ++p) {
                put32(table, pairs[p].glyphs);
                put16(table, pairs[p].value);
            }
            ++written;
        }
    }
    // The number of pieces is known only now, so it replaces the placeholder, high byte first.
    table[2] = std::uint8_t(written >> 8);
    table[3] = std::uint8_t(written);
    return table;
}

std::vector<std::uint8_t> KernCarryOver::withKern(Bytes sanitized, Bytes kern) {
    const auto tag = read32(sanitized, 0);
    const auto count = read16(sanitized, 4);
    // A count of 0xFFFF leaves no room for one more table in the 16-bit field.
    if (!tag || *tag == kCollection || !count || *count == 0xFFFF || kern.empty() ||
        kern.size() > kMaxTableBytes || tableOf(sanitized, 0, kKern))
        return {};
    struct Record {
        std::uint32_t tag;
        std::uint32_t checksum;
        // A view into the sanitized font or the kern bytes, not a copy, so both must stay alive
        // until the new font is assembled.
        Bytes data;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t at = 12 + 16 * i;
        const auto recordTag = read32(sanitized, at);
        const auto checksum = read32(sanitized, at + 4);
        const auto offset = read32(sanitized, at + 8);
        const auto length = read32(sanitized, at + 12);
        if (!recordTag || !checksum || !offset || !length || *offset > sanitized.size() ||
            sanitized.size() - *offset < *length)
            return {};
        records.push_back({*recordTag, *checksum, sanitized.subspan(*offset, *length)});
    }
    std::uint32_t kernChecksum = 0;
    // The checksum adds big-endian 32-bit words modulo 2^32, a short last word being filled with
    // zeros. Bytes 00 01 00 02 00 03 give 0x00010002 + 0x00030000 = 0x00040002.
    for (std::size_t i = 0; i < kern.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b)
            word = word << 8 | (i + b < kern.size() ? kern[i + b] : 0);
        kernChecksum += word;
    }
    records.push_back({kKern, kernChecksum, kern});
    // The directory is sorted by tag; the tables follow it in the same order, each on four bytes.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.tag < b.tag; });
    const std::size_t tables = records.size();
    // The same search fields as in a kern subtable, with 16-byte records: 13 tables give 128, 3
    // and 80.
    std::size_t power = 1;
    std::uint32_t selector = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++selector;
    }
    std::vector<std::uint8_t> font;
    put32(font, *tag);
    put16(font, std::uint32_t(tables));
    put16(font, std::uint32_t(16 * power));
    put16(font, selector);
    put16(font, std::uint32_t(16 * (tables - power)));
    const std::size_t directoryEnd = 12 + 16 * tables;
    // The directory's space is reserved first, so that the tables can be appended behind it while
    // its records are filled in.
    font.resize(directoryEnd);
    for (std::size_t i = 0; i < tables; ++i) {
        const Record& record = records[i];
        const std::size_t at = 12 + 16 * i;
        set32(font, at, record.tag);
        set32(font, at + 4, record.checksum);
        // The current end of the file is where this table will start, so the offset has to be
        // taken before the data is appended.
        set32(font, at + 8, std::uint32_t(font.size()));
        set32(font, at + 12, std::uint32_t(record.data.size()));
        font.insert(font.end(), record.data.begin(), record.data.end());
        // Pads to the next multiple of four, such as 101 to 104, so the next table starts aligned.
        // The length recorded above leaves the padding out.
        font.resize((font.size() + 3) & ~std::size_t(3), 0);
    }
    return font;
}

} // namespace gfx
