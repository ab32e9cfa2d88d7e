// Fonts whose tables lie anywhere get them copied to four-byte boundaries before the sanitizer sees them;
// the tables' bytes, their records and a collection's sharing stay as they were.
#include "FontSanitizer.h"
#include "FontTableAlignment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

std::uint32_t get32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

struct Table {
    std::string tag;
    std::string bytes;
};

struct Record {
    std::string tag;
    std::uint32_t checksum, offset, length;
};

// A face's directory of `tables` at `at`, each record pointing at `offsets[i]`.
void putDirectory(Bytes& font, std::size_t at, const std::vector<Table>& tables,
                  const std::vector<std::uint32_t>& offsets) {
    put32(font, at, 0x00010000);
    font[at + 4] = 0;
    font[at + 5] = std::uint8_t(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t record = at + 12 + 16 * i;
        std::copy(tables[i].tag.begin(), tables[i].tag.end(), font.begin() + std::ptrdiff_t(record));
        put32(font, record + 4, 0xC0DE0000u + std::uint32_t(i));
        put32(font, record + 8, offsets[i]);
        put32(font, record + 12, std::uint32_t(tables[i].bytes.size()));
    }
}

// A single font whose tables follow one another with no padding (so all but the first are misaligned).
Bytes packedFont(const std::vector<Table>& tables) {
    const std::size_t directory = 12 + 16 * tables.size();
    Bytes font(directory);
    std::vector<std::uint32_t> offsets;
    for (const Table& table : tables) {
        offsets.push_back(std::uint32_t(font.size()));
        font.insert(font.end(), table.bytes.begin(), table.bytes.end());
    }
    putDirectory(font, 0, tables, offsets);
    return font;
}

std::vector<Record> recordsAt(const Bytes& font, std::size_t at) {
    std::vector<Record> records;
    const std::size_t count = std::size_t(font[at + 4] << 8 | font[at + 5]);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = at + 12 + 16 * i;
        records.push_back(
            {std::string(font.begin() + std::ptrdiff_t(record), font.begin() + std::ptrdiff_t(record + 4)),
             get32(font, record + 4), get32(font, record + 8), get32(font, record + 12)});
    }
    return records;
}

std::string tableBytes(const Bytes& font, const Record& record) {
    return {font.begin() + std::ptrdiff_t(record.offset),
            font.begin() + std::ptrdiff_t(record.offset + record.length)};
}

TEST(FontTableAlignment, TablesOfASingleFontMoveToBoundariesWithTheirBytesAndRecords) {
    const std::vector<Table> tables{
        {"head", "12345"}, {"name", "abcdefg"}, {"glyf", "x"}, {"cmap", "CMAPDATA"}};
    const Bytes font = packedFont(tables);
    const auto aligned = FontTableAlignment::aligned(font);
    ASSERT_TRUE(aligned);
    const auto before = recordsAt(font, 0);
    const auto after = recordsAt(*aligned, 0);
    ASSERT_EQ(after.size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i].tag);
        EXPECT_EQ(after[i].tag, tables[i].tag);
        EXPECT_EQ(after[i].checksum, before[i].checksum);
        EXPECT_EQ(after[i].length, tables[i].bytes.size());
        EXPECT_EQ(after[i].offset % 4, 0u);
        EXPECT_EQ(tableBytes(*aligned, after[i]), tables[i].bytes);
    }
    EXPECT_EQ(get32(*aligned, 0), 0x00010000u);
    // Already aligned: nothing to do.
    EXPECT_FALSE(FontTableAlignment::aligned(*aligned));
}

// Two faces sharing a table by its place keep sharing it; a version-2 header's signature, which names the old
// places, is dropped.
TEST(FontTableAlignment, ACollectionKeepsItsSharedTablesShared) {
    const std::vector<Table> first{{"glyf", "SHARED-GLYPHS"}, {"name", "one"}};
    const std::vector<Table> second{{"glyf", "SHARED-GLYPHS"}, {"name", "second"}};
    const std::size_t header = 12 + 4 * 2 + 12;
    const std::size_t directories = 2 * (12 + 16 * 2);
    Bytes font(header + directories);
    put32(font, 0, 0x74746366);
    put32(font, 4, 0x00020000);
    put32(font, 8, 2);
    put32(font, 12, std::uint32_t(header));
    put32(font, 16, std::uint32_t(header + 12 + 16 * 2));
    put32(font, 20, 0x44534947);
    put32(font, 24, 99);
    put32(font, 28, 12345);
    font.push_back(0xEE); // every table after it misaligned
    const auto place = [&](const std::string& bytes) {
        const auto at = std::uint32_t(font.size());
        font.insert(font.end(), bytes.begin(), bytes.end());
        return at;
    };
    const std::uint32_t glyphs = place("SHARED-GLYPHS");
    const std::uint32_t nameOne = place("one");
    const std::uint32_t nameTwo = place("second");
    putDirectory(font, header, first, {glyphs, nameOne});
    putDirectory(font, header + 12 + 16 * 2, second, {glyphs, nameTwo});

    const auto aligned = FontTableAlignment::aligned(font);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(get32(*aligned, 0), 0x74746366u);
    EXPECT_EQ(get32(*aligned, 8), 2u);
    EXPECT_EQ(get32(*aligned, 20), 0u) << "the signature's tag";
    EXPECT_EQ(get32(*aligned, 28), 0u) << "the signature's place";
    const auto one = recordsAt(*aligned, get32(*aligned, 12));
    const auto two = recordsAt(*aligned, get32(*aligned, 16));
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(one[0].offset, two[0].offset) << "the shared table is copied once";
    EXPECT_EQ(tableBytes(*aligned, one[0]), "SHARED-GLYPHS");
    EXPECT_EQ(tableBytes(*aligned, one[1]), "one");
    EXPECT_EQ(tableBytes(*aligned, two[1]), "second");
    for (const auto& record : {one[0], one[1], two[1]})
        EXPECT_EQ(record.offset % 4, 0u);
    EXPECT_LE(aligned->size(), font.size() + 3 * 4);
}

// Directories that are not whole are handed on as they came, for the sanitizer to refuse; so is a font whose
// overlapping tables would multiply it when copied apart.
TEST(FontTableAlignment, ABrokenDirectoryIsLeftToTheSanitizer) {
    const Bytes plain = packedFont({{"head", "12345"}, {"name", "abcdefg"}});
    Bytes pastTheEnd = plain;
    put32(pastTheEnd, 12 + 16 + 12, 4096); // the second table's length
    Bytes cutShort(plain.begin(), plain.begin() + 20);
    Bytes manyFaces(12 + 4 * 65, 0);
    put32(manyFaces, 0, 0x74746366);
    put32(manyFaces, 4, 0x00010000);
    put32(manyFaces, 8, 65);
    Bytes facePastTheEnd(16, 0);
    put32(facePastTheEnd, 0, 0x74746366);
    put32(facePastTheEnd, 8, 1);
    put32(facePastTheEnd, 12, 1u << 30);
    // 200 records over the same 64 KiB, each from one byte further.
    std::vector<Table> overlapping(200, Table{"xxxx", ""});
    Bytes overlap(12 + 16 * overlapping.size() + 65536, 0x41);
    putDirectory(overlap, 0, overlapping, std::vector<std::uint32_t>(overlapping.size(), 0));
    for (std::size_t i = 0; i < overlapping.size(); ++i) {
        put32(overlap, 12 + 16 * i + 8, std::uint32_t(12 + 16 * overlapping.size() + i));
        put32(overlap, 12 + 16 * i + 12, std::uint32_t(65536 - 200));
    }
    // A WOFF file keeps its directory elsewhere: what an sfnt's would be is no directory of it.
    Bytes woff = plain;
    woff[0] = 'w', woff[1] = 'O', woff[2] = 'F', woff[3] = 'F';
    const struct {
        const char* name;
        const Bytes& font;
    } rows[] = {
        {"not a font's directory (WOFF)", woff},
        {"a table past the end", pastTheEnd},
        {"a directory cut short", cutShort},
        {"a collection of 65 faces", manyFaces},
        {"a face past the end", facePastTheEnd},
        {"200 overlapping tables", overlap},
        {"nothing", Bytes{}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(FontTableAlignment::aligned(row.font));
    }
}

// WenQuanYi Zen Hei's collection, written with its tables anywhere, is rewritten by the sanitizer once they
// are aligned.
TEST(FontTableAlignment, TheSanitizerTakesAnOrdinaryCollectionWrittenWithTablesAnywhere) {
    const std::filesystem::path file = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    ASSERT_TRUE(std::filesystem::exists(file)) << "a test dependency (scripts/packages.txt)";
    std::ifstream in(file, std::ios::binary);
    const Bytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(FontTableAlignment::aligned(font)) << "its tables lie anywhere";
    const auto result = FontSanitizer::sanitize(font);
    EXPECT_TRUE(result.sanitized()) << result.refusal;
    EXPECT_FALSE(result.font.empty());
}

} // namespace
