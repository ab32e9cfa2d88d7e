/*
 * Translates between EXIF blocks and the named fields of ImageMetadata. Reading goes through
 * ExifDirectories, whose entries are turned into text, a date or a number here; writing builds a
 * libexif structure entry by entry and lets libexif serialise it. The two directions mirror each
 * other: the terminator addAscii appends is stripped by asciiValue, and the character code
 * makeExif puts before a comment is what userCommentValue looks at. Dates are written as local
 * time with their UTC offset, so reading them back gives the same instant to the second.
 */
#include "Codecs.h"
#include "ExifDirectories.h"

#include <core/AppendUtf8.h>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

namespace gfx::codec {

namespace {

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kAsciiCode[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
constexpr char kUnicodeCode[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

using Directory = ExifDirectories::Directory;

// Strips the terminator that an EXIF ASCII count includes, and any NUL padding before it: the four
// bytes "abc\0" give "abc". A NUL between other characters stays.
std::string asciiValue(const ExifDirectories::Entry& entry) {
    std::string value(entry.value.begin(), entry.value.end());
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

// The lead byte chooses the sequence length. A byte that starts no sequence, or a sequence cut off
// by the end of the text, becomes U+FFFD and the scan moves on by one byte, so the loop always
// advances.
std::u16string utf16FromUtf8(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // whose top bits give 0xD83D and low ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// UserComment: an 8-byte character code, then the text (ASCII, or UCS-2 in the block's byte order).
std::string userCommentValue(const ExifDirectories::Entry& entry, const ExifDirectories& block) {
    // Too short to hold the character code, so there is no text to read.
    if (entry.value.size() < 8)
        return {};
    const auto* body = entry.value.data() + 8;
    const std::size_t length = entry.value.size() - 8;
    std::string value;
    if (std::memcmp(entry.value.data(), kUnicodeCode, 8) == 0) {
        // Steps by whole 16-bit units; an odd last byte is ignored.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            char32_t unit = block.short16(body + i);
            // A high surrogate is joined with the unit after it when that unit lies inside the
            // value: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
            // skips the second unit.
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length) {
                char32_t low = block.short16(body + i + 2);
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            core::appendUtf8(value, unit);
        }
    } else {
        // Every code but the Unicode one comes here, and the bytes are taken as they stand.
        value.assign(reinterpret_cast<const char*>(body), length);
    }
    // Comment fields may be padded to a fixed length with NULs or spaces, which are not part of
    // the text.
    while (!value.empty() && (value.back() == '\0' || value.back() == ' '))
        value.pop_back();
    return value;
}

// The value is copied into memory from `mem`, the allocator the entry was made with, because
// libexif releases the value together with the entry.
void addEntry(ExifData* data, ExifMem* mem, ExifIfd ifd, ExifTag tag, ExifFormat format, const void* bytes,
              std::size_t size) {
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry)
        return;
    void* buffer = exif_mem_alloc(mem, ExifLong(size));
    if (buffer) {
        std::memcpy(buffer, bytes, size);
        entry->data = static_cast<unsigned char*>(buffer);
        entry->size = unsigned(size);
        entry->tag = tag;
        entry->format = format;
        entry->components = size;
        exif_content_add_entry(data->ifd[ifd], entry);
    }
    // The directory took its own reference when the entry was added, so this drops only ours; if
    // the buffer could not be allocated, it frees the unused entry.
    exif_entry_unref(entry);
}

void addAscii(ExifData* data, ExifMem* mem, ExifIfd ifd, ExifTag tag, const std::string& value) {
    std::string withNul = value + '\0';
    addEntry(data, mem, ifd, tag, EXIF_FORMAT_ASCII, withNul.data(), withNul.size());
}

void addShort(ExifData* data, ExifMem* mem, ExifIfd ifd, ExifTag tag, int value) {
    unsigned char bytes[2];
    exif_set_short(bytes, exif_data_get_byte_order(data), ExifShort(value));
    addEntry(data, mem, ifd, tag, EXIF_FORMAT_SHORT, bytes, sizeof bytes);
}

// "YYYY:MM:DD HH:MM:SS", with "+HH:MM" or "-HH:MM" as its offset from UTC when the file gives one.
std::optional<core::Date> dateFromExif(const std::string& text, const std::optional<std::string>& offset) {
    std::tm fields{};
    int consumed = 0;
    // %n does not count towards the six conversions; it records how far the scan got. Requiring 19
    // turns down shortened fields such as "2024:1:5 9:00:00", while text after the nineteenth
    // character is ignored.
    if (std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%n", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6 ||
        consumed != 19)
        return std::nullopt;
    if (fields.tm_year < 1 || fields.tm_mon < 1 || fields.tm_mon > 12 || fields.tm_mday < 1 ||
        fields.tm_mday > 31 || fields.tm_hour > 23 || fields.tm_min > 59 || fields.tm_sec > 60)
        return std::nullopt; // cameras write "0000:00:00 00:00:00" for an unknown date
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    int sign = 0, hours = 0, minutes = 0;
    char signChar = 0;
    // The sign stays 0 when the offset is missing or malformed, which sends the date to the
    // local-time branch below.
    if (offset && std::sscanf(offset->c_str(), "%c%2d:%2d", &signChar, &hours, &minutes) == 3 &&
        (signChar == '+' || signChar == '-') && hours <= 14 && minutes <= 59)
        sign = signChar == '+' ? 1 : -1;
    if (sign != 0)
        return core::Date(double(timegm(&fields)) - sign * (hours * 3600 + minutes * 60));
    // Without an offset the time is taken in this device's zone, and -1 leaves it to mktime to
    // find out whether daylight saving applied on that date.
    fields.tm_isdst = -1;
    return core::Date(double(std::mktime(&fields)));
}

} // namespace

void readExif(Data exif, ImageMetadata& metadata) {
    if (exif.size() >= 6 && std::memcmp(exif.data(), kExifHeader, 6) == 0)
        exif = exif.subspan(6);
    // Our own bounded walk rather than libexif's loader, which follows every pointer again and again and
    // parses maker notes we never use. A block that breaks the walk's rules gives nothing; the picture is
    // decoded all the same.
    const auto block = ExifDirectories::read(exif);
    if (!block)
        return;
    // A tag missing from the first directory is taken from the thumbnail's, which may hold it too.
    auto primary = [&](ExifTag tag) {
        const auto* entry = block->find(Directory::Primary, std::uint16_t(tag));
        return entry ? entry : block->find(Directory::Thumbnail, std::uint16_t(tag));
    };
    auto inExif = [&](ExifTag tag) { return block->find(Directory::Exif, std::uint16_t(tag)); };
    auto isAscii = [](const ExifDirectories::Entry* entry) {
        return entry && entry->type == EXIF_FORMAT_ASCII;
    };

    // short16 reads two bytes, so a shorter value is passed over.
    if (const auto* e = primary(EXIF_TAG_ORIENTATION); e && e->value.size() >= 2)
        metadata.exifOrientation = block->short16(e->value.data());
    if (const auto* e = primary(EXIF_TAG_SOFTWARE); isAscii(e))
        metadata.software = asciiValue(*e);
    if (const auto* e = primary(EXIF_TAG_IMAGE_DESCRIPTION); isAscii(e))
        metadata.description = asciiValue(*e);
    // No ASCII test here: the comment is normally of type UNDEFINED and names its encoding in its
    // own first eight bytes.
    if (const auto* e = inExif(EXIF_TAG_USER_COMMENT))
        metadata.userComment = userCommentValue(*e, *block);
    if (const auto* e = inExif(EXIF_TAG_DATE_TIME_ORIGINAL); isAscii(e)) {
        std::optional<std::string> offset;
        if (const auto* o = inExif(EXIF_TAG_OFFSET_TIME_ORIGINAL); isAscii(o))
            offset = asciiValue(*o);
        metadata.dateTimeOriginal = dateFromExif(asciiValue(*e), offset);
    }
}

Bytes makeExif(const ImageMetadata& metadata) {
    if (!metadata.software && !metadata.description && !metadata.userComment && !metadata.exifOrientation &&
        !metadata.dateTimeOriginal)
        return {};
    ExifMem* mem = exif_mem_new_default();
    ExifDataPtr data(exif_data_new_mem(mem));
    if (!data) {
        exif_mem_unref(mem);
        return {};
    }
    // Set before any entry is added: addShort asks `data` for the order, and the UTF-16 comment
    // below is written low byte first to match.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    if (metadata.description)
        addAscii(data.get(), mem, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, *metadata.description);
    if (metadata.software)
        addAscii(data.get(), mem, EXIF_IFD_0, EXIF_TAG_SOFTWARE, *metadata.software);
    // readExif keeps whatever number the file held, so a value outside EXIF's range of 1 to 8 is
    // dropped here.
    if (metadata.exifOrientation && *metadata.exifOrientation >= 1 && *metadata.exifOrientation <= 8)
        addShort(data.get(), mem, EXIF_IFD_0, EXIF_TAG_ORIENTATION, *metadata.exifOrientation);
    if (metadata.dateTimeOriginal) {
        // Rounds down rather than towards zero, so that half a second before 1970 becomes -1 and
        // not 0.
        const auto seconds = std::time_t(std::floor(metadata.dateTimeOriginal->timeIntervalSince1970()));
        std::tm local{};
        if (localtime_r(&seconds, &local)) {
            char text[96];
            std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            addAscii(data.get(), mem, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, text);
            const long offset = local.tm_gmtoff;
            const long magnitude = offset < 0 ? -offset : offset;
            // The sign is written apart from the magnitude so that it appears once: an offset of
            // -12600 seconds gives "-03:30".
            std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 3600,
                          (magnitude % 3600) / 60);
            addAscii(data.get(), mem, EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, text);
        }
    }
    if (metadata.userComment) {
        const std::string& text = *metadata.userComment;
        Bytes comment;
        // An empty comment counts as ASCII too, and is written as the character code alone.
        bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
        if (ascii) {
            comment.assign(kAsciiCode, kAsciiCode + 8);
            comment.insert(comment.end(), text.begin(), text.end());
        } else {
            comment.assign(kUnicodeCode, kUnicodeCode + 8);
            for (char16_t unit : utf16FromUtf8(text)) {
                comment.push_back(std::uint8_t(unit & 0xFF)); // little-endian, as the block is
                comment.push_back(std::uint8_t(unit >> 8));
            }
        }
        addEntry(data.get(), mem, EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED, comment.data(),
                 comment.size());
    }
    unsigned char* buffer = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &buffer, &size);
    Bytes out;
    // Stays null when libexif could not serialise the block, and the result is then empty.
    if (buffer) {
        out.assign(buffer, buffer + size);
        exif_mem_free(mem, buffer);
    }
    // Drops this function's reference only; `data` holds its own until it is destroyed on return.
    exif_mem_unref(mem);
    return out;
}

} // namespace gfx::codec
