/*
 * Parses a 'name' table into records, drops those whose names the shipped face did not have, and
 * writes the rest back as a new table. withShippedNames drives it: records() checks the layout and
 * copies the text out, holds() decides whether a PostScript name is still the shipped one, and
 * utf16() gives the form a Windows record stores. When no record has to go, the input bytes come
 * back unchanged, neither sorted nor rewritten.
 */
#include "SfntNameTable.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace gfx::sfnt {

namespace {

constexpr std::uint16_t kPostScriptNameId = 6;
constexpr std::uint16_t kWindows = 3;
constexpr std::uint16_t kWindowsUnicodeBmp = 1;
constexpr std::uint16_t kWindowsEnglishUs = 0x409;
constexpr std::uint16_t kMacintosh = 1;
constexpr std::uint16_t kFirstLanguageTag = 0x8000;

struct Record {
    std::uint16_t platform{0};
    std::uint16_t encoding{0};
    std::uint16_t language{0};
    std::uint16_t nameId{0};
    std::string bytes;
};

// Big-endian read without a bounds check, so at + 1 must lie inside bytes. The casts keep a byte
// such as 0xE9 from being sign-extended where char is signed.
std::uint16_t nameRead16(std::string_view bytes, std::size_t at) {
    return std::uint16_t(static_cast<unsigned char>(bytes[at]) << 8 |
                         static_cast<unsigned char>(bytes[at + 1]));
}

void nameAppend16(std::string& out, std::uint16_t value) {
    out += char(value >> 8);
    out += char(value & 0xFF);
}

// Nothing when the header, the record array or a record's text runs past the table: one bad record
// rejects the whole table. Two records need 6 + 12 * 2 = 30 bytes before any text.
std::optional<std::vector<Record>> records(std::string_view table) {
    if (table.size() < 6)
        return std::nullopt;
    const std::uint16_t format = nameRead16(table, 0);
    const std::size_t count = nameRead16(table, 2);
    const std::size_t storage = nameRead16(table, 4);
    if (format > 1 || table.size() < 6 + 12 * count || storage > table.size())
        return std::nullopt;
    std::vector<Record> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        Record record{nameRead16(table, at),
                      nameRead16(table, at + 2),
                      nameRead16(table, at + 4),
                      nameRead16(table, at + 6),
                      {}};
        const std::size_t length = nameRead16(table, at + 8);
        const std::size_t offset = storage + nameRead16(table, at + 10);
        // The offset is compared first so that the unsigned subtraction cannot wrap. In a 100-byte
        // table, text at 90 may be 10 bytes long but not 11.
        if (offset > table.size() || table.size() - offset < length)
            return std::nullopt;
        // A record in a language named by tag: the tags are not written again (nor needed by a name).
        if (record.language >= kFirstLanguageTag)
            continue;
        record.bytes.assign(table.substr(offset, length));
        out.push_back(std::move(record));
    }
    return out;
}

// The UTF-16 (big-endian) form of UTF-8 text that FontNames checked.
std::string utf16(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xF0)
            c = lead & 0x07, length = 4;
        else if (lead >= 0xE0)
            c = lead & 0x0F, length = 3;
        else if (lead >= 0xC0)
            c = lead & 0x1F, length = 2;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            // Beyond the 16-bit range a character becomes a surrogate pair: 0x1F600 less 0x10000
            // is 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            nameAppend16(out, std::uint16_t(0xD800 + (c >> 10)));
            nameAppend16(out, std::uint16_t(0xDC00 + (c & 0x3FF)));
        } else {
            nameAppend16(out, std::uint16_t(c));
        }
    }
    return out;
}

bool ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the record holds `text` in its platform's form.
bool holds(const Record& record, std::string_view text) {
    if (record.platform == kMacintosh)
        return record.bytes == text;
    return record.bytes == utf16(text);
}

} // namespace

std::optional<std::string> withShippedNames(std::string_view table, const FontNames::Face& shipped) {
    auto found = records(table);
    if (!found)
        return std::nullopt;
    std::vector<Record> kept;
    bool changed = false;
    bool postScriptKept = false;
    for (Record& record : *found) {
        // Just IDs 1 to 6 are tested against the shipped face; a record with ID 16, say, is kept
        // even if the face lacked it.
        const bool madeUp = record.nameId >= 1 && record.nameId <= 6 && !shipped.hasNameId(record.nameId);
        // With no shipped PostScript name, every record of ID 6 goes, and the step after the loop
        // adds none.
        const bool rewritten = record.nameId == kPostScriptNameId &&
                               (shipped.postScriptRecord.empty() || !holds(record, shipped.postScriptRecord));
        if (madeUp || rewritten) {
            changed = true;
            continue;
        }
        postScriptKept |= record.nameId == kPostScriptNameId;
        kept.push_back(std::move(record));
    }
    if (!changed)
        return std::string(table);
    // A surviving record already carries the shipped name, so new ones are added when none
    // survived, and they cannot duplicate a kept one.
    if (!postScriptKept && !shipped.postScriptRecord.empty()) {
        kept.push_back({kWindows, kWindowsUnicodeBmp, kWindowsEnglishUs, kPostScriptNameId,
                        utf16(shipped.postScriptRecord)});
        if (ascii(shipped.postScriptRecord))
            kept.push_back({kMacintosh, 0, 0, kPostScriptNameId, shipped.postScriptRecord});
    }
    // Name tables are ordered by these four fields, and the new records were appended at the end.
    std::sort(kept.begin(), kept.end(), [](const Record& a, const Record& b) {
        return std::tie(a.platform, a.encoding, a.language, a.nameId) <
               std::tie(b.platform, b.encoding, b.language, b.nameId);
    });
    // Records of the same text share it, as the sanitizer's table may have them.
    std::map<std::string, std::uint16_t> stored;
    std::string storage;
    std::string out;
    nameAppend16(out, 0);
    nameAppend16(out, std::uint16_t(kept.size()));
    nameAppend16(out, std::uint16_t(6 + 12 * kept.size()));
    for (const Record& record : kept) {
        // The offset is the storage size before the text is appended; for text already stored,
        // emplace leaves the first offset in place.
        auto [at, added] = stored.emplace(record.bytes, std::uint16_t(storage.size()));
        if (added) {
            // Storage stays within 65,535 bytes, so later offsets and lengths fit their 16-bit
            // fields.
            if (storage.size() + record.bytes.size() > 0xFFFF)
                return std::nullopt;
            storage += record.bytes;
        }
        nameAppend16(out, record.platform);
        nameAppend16(out, record.encoding);
        nameAppend16(out, record.language);
        nameAppend16(out, record.nameId);
        nameAppend16(out, std::uint16_t(record.bytes.size()));
        nameAppend16(out, at->second);
    }
    return out + storage;
}

} // namespace gfx::sfnt
