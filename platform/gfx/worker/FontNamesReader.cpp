/*
 * Reads the names of every face of an in-memory font and writes them to the reply's output, with
 * the totals sent back in an answer struct. For each face, the raw name table is parsed first to
 * bound the text it would load. Only then does fontconfig describe the face, and the two results
 * are serialised together by one writer. The glyph counts run over all the faces under one shared
 * limit. The output size is reported only when every face succeeded, while the answer goes out on
 * failure too, once the request has been accepted.
 */
#include "FontNamesReader.h"

#include "FontNamesParameters.h"

#include <core/AppendUtf8.h>

#include <fontconfig/fontconfig.h>

#include <fontconfig/fcfreetype.h>

#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_IDS_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

namespace {

using sandbox::worker::Status;

constexpr FT_UShort kPostScriptNameId = 6;

struct NamedFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using NamedFacePointer = std::unique_ptr<std::remove_pointer_t<FT_Face>, NamedFaceDeleter>;

// Big-endian read without a bounds check: the caller must have established that `at + 1` lies
// inside the table.
std::uint16_t nameRead16(const std::vector<FT_Byte>& bytes, std::size_t at) {
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// A name record's text as UTF-8: UTF-16 for the Unicode and Windows platforms, ASCII for the Macintosh
// one; empty for any other encoding, a character that does not decode or a control character.
std::string recordText(std::uint16_t platform, const FT_Byte* string, std::size_t length) {
    std::string out;
    if (platform == TT_PLATFORM_MACINTOSH) {
        for (std::size_t i = 0; i < length; ++i) {
            if (string[i] < 0x20 || string[i] >= 0x7F)
                return {};
            out += char(string[i]);
        }
        return out;
    }
    if ((platform != TT_PLATFORM_MICROSOFT && platform != TT_PLATFORM_APPLE_UNICODE) || length % 2 != 0)
        return {};
    for (std::size_t i = 0; i < length; i += 2) {
        std::uint32_t c = std::uint32_t(string[i]) << 8 | string[i + 1];
        // A high surrogate takes the next unit as its low half: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. One with no unit after it fails the length test here and is
        // rejected by the branch below.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
            const std::uint32_t low = std::uint32_t(string[i + 2]) << 8 | string[i + 3];
            if (low < 0xDC00 || low >= 0xE000)
                return {};
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Together with the loop's own step this skips the four bytes of the pair.
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            return {};
        }
        if (c < 0x20 || c == 0x7F)
            return {};
        core::appendUtf8(out, c);
    }
    return out;
}

struct NameRecords {
    // The text of the PostScript name record FreeType reads first (Windows English, any Windows, Macintosh
    // Roman, then Unicode).
    std::string postScriptRecord;
    // The name IDs 1 to 6 the face has a record of.
    std::uint8_t named{0};
    // What FreeType holds once every record's text is asked for (as fontconfig does): each record's own
    // copy, however many name the same bytes.
    std::uint64_t textBytes{0};
};

// The face's name records, read here record by record, so that only the PostScript name's text is loaded
// (FreeType's own access loads every record's).
NameRecords nameRecords(FT_Face face) {
    // With a null buffer and a size of 0, the first call only reports the table's length; the
    // second fills a buffer of that length. Fewer than 6 bytes cannot hold the header read below.
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &size) != 0 || size < 6)
        return {};
    std::vector<FT_Byte> table(size);
    if (FT_Load_Sfnt_Table(face, TTAG_name, 0, table.data(), &size) != 0)
        return {};
    const std::size_t count = nameRead16(table, 2);
    const std::size_t storage = nameRead16(table, 4);
    // This check is what lets the loop read all its 12-byte records unchecked: 3 records, for
    // instance, need at least 42 bytes.
    if (table.size() < 6 + 12 * count || storage > table.size())
        return {};
    int best = -1;
    NameRecords records;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        const std::uint16_t platform = nameRead16(table, at);
        const std::uint16_t encoding = nameRead16(table, at + 2);
        const std::uint16_t language = nameRead16(table, at + 4);
        const std::uint16_t id = nameRead16(table, at + 6);
        const std::size_t length = nameRead16(table, at + 8);
        const std::size_t offset = storage + nameRead16(table, at + 10);
        // A record whose text runs past the table is skipped whole: it adds nothing to the text
        // total, sets no bit and cannot supply the PostScript name. The first test keeps the
        // subtraction from wrapping.
        if (offset > table.size() || table.size() - offset < length)
            continue;
        records.textBytes += length;
        // Name ID n sets bit n - 1, so ID 6 sets bit 5, which read() tests.
        if (id >= 1 && id <= 6)
            records.named = std::uint8_t(records.named | 1u << (id - 1));
        if (id != kPostScriptNameId)
            continue;
        int rank = 0;
        if (platform == TT_PLATFORM_MICROSOFT)
            rank = language == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
        else if (platform == TT_PLATFORM_MACINTOSH && encoding == TT_MAC_ID_ROMAN)
            rank = 2;
        else if (platform == TT_PLATFORM_APPLE_UNICODE)
            rank = 1;
        // Strictly greater, so the first of equally ranked records is kept; starting from -1 lets
        // a record of rank 0 be taken when nothing better comes. Rank alone decides: a better
        // record whose text does not decode leaves the name empty.
        if (rank > best) {
            best = rank;
            records.postScriptRecord = recordText(platform, table.data() + offset, length);
        }
    }
    return records;
}

// The distinct glyphs `face` maps through the character map FreeType selected, `limit` at most.
std::uint32_t mappedGlyphs(FT_Face face, std::uint32_t limit) {
    if (!face->charmap || face->num_glyphs <= 0 || limit == 0)
        return 0;
    // Indexed by glyph, so that many characters mapped to one glyph count once. Glyph indices
    // beyond the face's glyph count are ignored.
    std::vector<bool> seen(std::size_t(face->num_glyphs), false);
    std::uint32_t glyphs = 0;
    FT_UInt glyph = 0;
    for (FT_ULong character = FT_Get_First_Char(face, &glyph); glyph != 0 && glyphs < limit;
         character = FT_Get_Next_Char(face, character, &glyph)) {
        if (glyph < seen.size() && !seen[glyph]) {
            seen[glyph] = true;
            ++glyphs;
        }
    }
    return glyphs;
}

// Takes the first value only, empty when there is none. The text belongs to the pattern, so it is
// copied here and outlives FcPatternDestroy.
std::string firstString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

// Appends to a fixed buffer and returns false rather than write past its end. `m_used` never
// exceeds the room, so the subtraction in text() cannot wrap.
class NamesWriter {
public:
    explicit NamesWriter(std::span<std::uint8_t> room) : m_room(room) {}
    bool byte(std::uint8_t value) {
        if (m_used >= m_room.size())
            return false;
        m_room[m_used++] = value;
        return true;
    }
    // A name longer than `limit` is sent empty: the app has no use for part of one.
    bool text(const std::string& value, std::size_t limit) {
        const std::size_t length = value.size() <= limit ? value.size() : 0;
        if (m_room.size() - m_used < 2 + length)
            return false;
        // The length goes first, high byte before low: 300 is written as 0x01, 0x2C. Two bytes
        // suffice because read() refuses a `maxNameBytes` above 0xFFFF.
        m_room[m_used++] = std::uint8_t(length >> 8);
        m_room[m_used++] = std::uint8_t(length & 0xFF);
        std::memcpy(m_room.data() + m_used, value.data(), length);
        m_used += length;
        return true;
    }
    std::size_t used() const { return m_used; }

private:
    std::span<std::uint8_t> m_room;
    std::size_t m_used{0};
};

} // namespace

Status FontNamesReader::read(FT_Library library, const sandbox::worker::Work& work,
                             sandbox::worker::Reply& reply) {
    FontNamesRequest request;
    // The parameters must be as long as the request; FontTrialKind::handle calls this only when
    // their sizes match.
    std::memcpy(&request, work.parameters.data(), sizeof request);
    if (request.magic != FontNamesRequest::kMagic || request.maxNameBytes > 0xFFFF || work.input.empty() ||
        !library)
        return Status::BadRequest;
    FontNamesAnswer answer;
    const auto finish = [&](std::uint32_t failure, Status status) {
        answer.failure = failure;
        reply.setParameters(std::span(reinterpret_cast<const std::uint8_t*>(&answer), sizeof answer));
        return status;
    };
    FT_Face probe = nullptr;
    // Index -1 opens no particular face and serves only to learn how many there are.
    if (FT_New_Memory_Face(library, work.input.data(), FT_Long(work.input.size()), -1, &probe) != 0)
        return finish(FontNamesAnswer::kNotOpened, Status::NotDone);
    const FT_Long faces = probe->num_faces;
    FT_Done_Face(probe);
    if (faces < 1 || std::uint64_t(faces) > request.maxFaces)
        return finish(FontNamesAnswer::kNotOpened, Status::NotDone);
    NamesWriter out(work.output);
    for (FT_Long index = 0; index < faces; ++index) {
        FT_Face opened = nullptr;
        if (FT_New_Memory_Face(library, work.input.data(), FT_Long(work.input.size()), index, &opened) != 0)
            return finish(FontNamesAnswer::kNotOpened, Status::NotDone);
        // Owned from here on, so that each early return below releases the face.
        const NamedFacePointer face(opened);
        const NameRecords records = nameRecords(face.get());
        // Tested before fontconfig and FT_Get_Postscript_Name are called, since those make
        // FreeType load the name text that this limit bounds.
        if (records.textBytes > request.maxNameTextBytes)
            return finish(FontNamesAnswer::kTooMuchNameText, Status::NotDone);
        // As registration describes the face: its default design, named as fontconfig names it.
        FcPattern* pattern =
            FcFreeTypeQueryFace(face.get(), reinterpret_cast<const FcChar8*>(""), int(index), nullptr);
        if (!pattern)
            return finish(FontNamesAnswer::kNotOpened, Status::NotDone);
        const bool own = FT_Get_Postscript_Name(face.get()) != nullptr || (records.named & 1u << 5) != 0;
        // The order is the format of a face's entry: a flag byte, the name ID bits, then five
        // length-prefixed names. With all names empty it takes 2 + 5 * 2 = 12 bytes. The first
        // write that does not fit stops the rest.
        const bool written = out.byte(own ? FontNamesAnswer::kOwnPostScriptName : 0) &&
                             out.byte(records.named) &&
                             out.text(firstString(pattern, FC_POSTSCRIPT_NAME), request.maxNameBytes) &&
                             out.text(firstString(pattern, FC_FAMILY), request.maxNameBytes) &&
                             out.text(firstString(pattern, FC_FULLNAME), request.maxNameBytes) &&
                             out.text(firstString(pattern, FC_STYLE), request.maxNameBytes) &&
                             out.text(records.postScriptRecord, request.maxNameBytes);
        // Released before the result is tested, as the pattern has no owner to free it on the
        // early return.
        FcPatternDestroy(pattern);
        if (!written)
            return finish(FontNamesAnswer::kNotOpened, Status::NotDone);
        // The limit covers all faces together: with a limit of 1000 and 400 already counted, this
        // face adds 600 at most. Its glyphs all go to one total, the picture one if it has any
        // fixed sizes.
        const std::uint32_t counted = answer.outlineGlyphs + answer.pictureGlyphs;
        if (counted < request.maxGlyphsCounted) {
            const std::uint32_t glyphs = mappedGlyphs(face.get(), request.maxGlyphsCounted - counted);
            (FT_HAS_FIXED_SIZES(face.get()) ? answer.pictureGlyphs : answer.outlineGlyphs) += glyphs;
        }
        ++answer.faces;
    }
    reply.outputBytes = out.used();
    return finish(FontNamesAnswer::kRead, Status::Done);
}

} // namespace gfx
