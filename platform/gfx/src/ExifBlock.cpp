/*
 * Translates between a raw EXIF block and ImageMetadata by way of libexif. Reading loads the
 * block, then picks out the orientation and three texts, leaving a field as it was when its tag is
 * absent. Writing builds a little-endian block from the three texts alone and does not store the
 * orientation. User comments need extra work in both directions, since their bytes start with a
 * character code and may hold 16-bit units, while the metadata holds UTF-8.
 */
#include "Codecs.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cstring>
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

// The entry's size bounds the copy, so a value without a terminating NUL is read correctly; the
// NULs that do end it are dropped.
std::string asciiValue(const ExifEntry* entry) {
    std::string value(reinterpret_cast<const char*>(entry->data), entry->size);
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For example, U+20AC gives E2 82 AC: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::u16string utf16FromUtf8(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // A byte that starts no sequence, or one whose sequence would run past the end, becomes
        // U+FFFD and moves on by one byte, so the loop always advances.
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
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// UserComment: an 8-byte character code, then the text (ASCII, or UCS-2 in the file's byte order).
std::string userCommentValue(const ExifEntry* entry, ExifByteOrder order) {
    // Too short to hold even the character code: the comment reads as empty.
    if (entry->size < 8)
        return {};
    const auto* body = entry->data + 8;
    const std::size_t length = entry->size - 8;
    std::string value;
    if (std::memcmp(entry->data, kUnicodeCode, 8) == 0) {
        // An odd byte at the end is no whole unit and is ignored.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            char32_t unit = exif_get_short(body + i, order);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length) {
                char32_t low = exif_get_short(body + i + 2, order);
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The bound i + 3 < length ensures that both bytes of the second unit are
                // there.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            appendUtf8(value, unit);
        }
    } else {
        // Every other character code, not just ASCII, ends up here, and its bytes are taken as
        // they are.
        value.assign(reinterpret_cast<const char*>(body), length);
    }
    // NULs and spaces at the end count as padding, so a comment that really ends in spaces loses
    // them.
    while (!value.empty() && (value.back() == '\0' || value.back() == ' '))
        value.pop_back();
    return value;
}

// `mem` must be the allocator `data` was made with, because the buffer passes to the entry, which
// frees it through its own allocator. If an allocation fails, the tag is left out without an
// error.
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
        // Both formats used here, ASCII and UNDEFINED, have components of one byte, so the count
        // equals the size.
        entry->components = size;
        exif_content_add_entry(data->ifd[ifd], entry);
    }
    // The content took its own reference when the entry was added; this gives up the one from
    // creation, and frees the entry if it was never added.
    exif_entry_unref(entry);
}

void addAscii(ExifData* data, ExifMem* mem, ExifIfd ifd, ExifTag tag, const std::string& value) {
    // The terminating NUL is part of an EXIF ASCII value and is counted in its size.
    std::string withNul = value + '\0';
    addEntry(data, mem, ifd, tag, EXIF_FORMAT_ASCII, withNul.data(), withNul.size());
}

} // namespace

void readExif(Data exif, ImageMetadata& metadata) {
    Bytes withHeader;
    // libexif recognises a block by this header, so one that starts directly with the TIFF data
    // gets it prepended. `exif` then views `withHeader`, which therefore has to live until the
    // load is done.
    if (exif.size() < 6 || std::memcmp(exif.data(), kExifHeader, 6) != 0) {
        withHeader.assign(std::begin(kExifHeader), std::end(kExifHeader));
        withHeader.insert(withHeader.end(), exif.begin(), exif.end());
        exif = withHeader;
    }
    ExifDataPtr data(exif_data_new());
    if (!data)
        return;
    // With this option, which is on by default, libexif would fix up the entries after loading to
    // suit the specification. It has to be off before the load, so that the tags found are the
    // file's own.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), exif.data(), unsigned(exif.size()));
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    // The size is checked because a damaged entry may hold fewer than the two bytes read here.
    if (ExifEntry* e = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION); e && e->size >= 2)
        metadata.exifOrientation = exif_get_short(e->data, order);
    if (ExifEntry* e = exif_data_get_entry(data.get(), EXIF_TAG_SOFTWARE);
        e && e->format == EXIF_FORMAT_ASCII)
        metadata.software = asciiValue(e);
    if (ExifEntry* e = exif_data_get_entry(data.get(), EXIF_TAG_IMAGE_DESCRIPTION);
        e && e->format == EXIF_FORMAT_ASCII)
        metadata.description = asciiValue(e);
    if (ExifEntry* e = exif_data_get_entry(data.get(), EXIF_TAG_USER_COMMENT))
        metadata.userComment = userCommentValue(e, order);
}

Bytes makeExif(const ImageMetadata& metadata) {
    // Presence counts, not content: a text that is set but empty still produces a block.
    if (!metadata.software && !metadata.description && !metadata.userComment)
        return {};
    ExifMem* mem = exif_mem_new_default();
    // The data takes its own reference to `mem`, so releasing ours at the end leaves it valid
    // until `data` is destroyed.
    ExifDataPtr data(exif_data_new_mem(mem));
    if (!data) {
        exif_mem_unref(mem);
        return {};
    }
    // The user comment's units are written low byte first below, so this order must stay in step
    // with them.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    if (metadata.description)
        addAscii(data.get(), mem, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, *metadata.description);
    if (metadata.software)
        addAscii(data.get(), mem, EXIF_IFD_0, EXIF_TAG_SOFTWARE, *metadata.software);
    if (metadata.userComment) {
        const std::string& text = *metadata.userComment;
        Bytes comment;
        // An empty text counts as ASCII and is stored as the 8-byte code alone.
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
    // The buffer stays null if saving fails, and the result is then empty. Otherwise it came from
    // the data's allocator, so it goes back through `mem`.
    if (buffer) {
        out.assign(buffer, buffer + size);
        exif_mem_free(mem, buffer);
    }
    exif_mem_unref(mem);
    return out;
}

} // namespace gfx::codec
