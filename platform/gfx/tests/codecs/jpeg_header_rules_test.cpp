// The header rules that the probe and the decoder share, held to libjpeg-turbo itself: for each small file
// built here, the rules refuse it exactly when libjpeg, asked for pixels as the decoder asks for them,
// fails before giving the first row. Arithmetic coding, which libjpeg decodes, is the decoder's own
// refusal.
#include "JpegHeaderRules.h"
#include "JpegStructure.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;
using codec::JpegHeaderRules;
using codec::JpegStructure;

namespace {

// The handler set that libjpeg is given, with the place to jump back to kept right behind it.
// libjpeg sees only `base` and hands its address back as `info->err`; the cast in onLibjpegError
// turns that address into the whole struct, which holds only while `base` is the first member.
struct LibjpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return to its caller, since libjpeg would carry on from a state it
// has just declared broken. The jump goes back to the setjmp in libjpegRefusesBeforeTheFirstRow,
// which then sees 1 instead of 0.
void onLibjpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<LibjpegError*>(info->err)->jump, 1);
}

// Warnings arrive here and are dropped, so that damaged or missing entropy data, which libjpeg
// only warns about, does not count as a refusal. Only error_exit does.
void onLibjpegMessage(j_common_ptr, int) {}

// Whether libjpeg-turbo fails before the first row of `jpeg`, asked for grey, CMYK or BGRA as the decoder
// asks, at full size or at 1/8.
bool libjpegRefusesBeforeTheFirstRow(const Bytes& jpeg, unsigned scaleNum) {
    jpeg_decompress_struct info{};
    LibjpegError error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = onLibjpegError;
    error.base.emit_message = onLibjpegMessage;
    std::vector<std::uint8_t> row;
    // Set before the first libjpeg call that can fail, so every error from here on ends in this
    // branch. `info` was zeroed above, so destroying it is also fine when its creation is what
    // failed.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_create_decompress(&info);
    // The source keeps a pointer into `jpeg` and makes no copy, so the bytes have to outlive
    // `info`.
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // TRUE asks for an image: a file that ends before any scan header is then an error, not a
    // tables-only success.
    jpeg_read_header(&info, TRUE);
    // libjpeg turns YCCK into CMYK but not into BGRA, so both four-component spaces ask for CMYK.
    // A two-component file has an unknown colour space, falls through to BGRA, and fails for want
    // of a conversion.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                           : cmyk                                 ? JCS_CMYK
                                                                  : JCS_EXT_BGRA;
    // The scale is in eighths: 8 gives the 64-pixel side in full, 1 gives 8 pixels.
    info.scale_num = scaleNum;
    info.scale_denom = 8;
    // For a multi-scan file this call reads all scans up to the end of the image before it
    // returns, so an error in a later scan or between scans still comes before the first row. For
    // a single scan it stops at the scan's data.
    jpeg_start_decompress(&info);
    // The output size is known only once decompression has started. A 64-pixel BGRA row takes 256
    // bytes at full size and 32 at 1/8.
    row.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    JSAMPROW rows = row.data();
    jpeg_read_scanlines(&info, &rows, 1);
    // Destroyed without jpeg_finish_decompress, which reports an error when rows are left unread,
    // as they are here.
    jpeg_destroy_decompress(&info);
    return false;
}

// The rules' answer for a whole file, walked as the header probe walks it: to the first scan header, and
// on to the end of the image for a multi-scan picture. Empty when the file is taken.
std::string rulesAnswer(const Bytes& jpeg) {
    JpegStructure walk;
    JpegHeaderRules rules;
    bool scanned = false;
    for (;;) {
        const auto step = walk.next(jpeg, 0);
        if (step == JpegStructure::Step::End)
            return scanned ? "" : "no scan";
        if (step != JpegStructure::Step::Marker)
            return "a broken walk";
        const auto& marker = walk.marker();
        std::span<const std::uint8_t> body;
        // Only the bodies the rules read are cut out and checked against the file's length; for
        // other markers `take` gets an empty span.
        if (JpegHeaderRules::readsBody(marker.code)) {
            // Checked before the cut, as a subspan reaching past the end of the file is undefined
            // behaviour.
            if (marker.bodyOffset() + marker.bodyLength > jpeg.size())
                return "a cut body";
            body = std::span(jpeg).subspan(std::size_t(marker.bodyOffset()), marker.bodyLength);
        }
        // A null answer means the marker is accepted. The scan header has to be taken before the
        // test below, which asks the rules about the frame and about the components of that very
        // scan.
        if (const char* refusal = rules.take(marker.code, body))
            return refusal;
        // Only the first scan header decides whether the walk may stop. Later ones are still put
        // to the rules, but by then the picture is known to be multi-scan and the walk runs on to
        // the end.
        if (marker.code == JpegStructure::kStartOfScan && !scanned) {
            scanned = true;
            if (!rules.frame()->multiScan(rules.scanComponents().size()))
                return "";
        }
    }
}

// A 64 × 64 file without entropy data, built from its parts.
struct Parts {
    // The second byte of the frame header's marker: 0xc0 baseline, 0xc1 extended, 0xc2
    // progressive.
    int frame{0xc0};
    // One entry for each component, so its size sets the component count. The high four bits are
    // the horizontal factor and the low four the vertical: 0x21 is 2x1.
    std::vector<int> sampling{0x11};
    // The quantisation table each component names; components past the end of the list name table
    // 0.
    std::vector<int> quantTables{};
    // Whether table 0 is defined, as 64 eight-bit ones.
    bool quantisation{true};
    // Whether DC table 0 and AC table 0 are defined, each with a single one-bit code for symbol 0.
    bool huffman{true};
    // Whole segments, markers included, placed after the default tables and the frame header. A
    // table 0 defined here therefore replaces the default one, and a frame header here is the
    // second.
    Bytes beforeScans{};
    // Scan header bodies: the component count, an id and a table byte for each component, then the
    // first and last coefficient and the approximation byte.
    std::vector<Bytes> scans{{1, 1, 0x00, 0, 63, 0}};
    // Raw bytes put between the first scan's data and whatever marker comes next.
    Bytes afterFirstScan{};
    // Both width and height; each is written in two bytes.
    int side{64};
    // Zero bytes added after the last component, making the header longer than its component count
    // calls for.
    std::size_t frameExtraBytes{0};
};

// Segments come out in a fixed order: quantisation table, frame header, Huffman tables,
// `beforeScans`, then the scans. The rows rely on that order to override a default or to repeat a
// header.
Bytes build(const Parts& parts) {
    Bytes out{0xff, 0xd8};
    if (parts.quantisation) {
        Bytes table{0};
        table.resize(65, 1);
        jpegSegment(out, 0xdb, table);
    }
    Bytes frame{8};
    put16BigEndian(frame, unsigned(parts.side));
    put16BigEndian(frame, unsigned(parts.side));
    frame.push_back(std::uint8_t(parts.sampling.size()));
    // Ids count from 1, matching those that scanOf writes.
    for (std::size_t c = 0; c < parts.sampling.size(); ++c)
        append(frame,
               {int(c) + 1, parts.sampling[c], c < parts.quantTables.size() ? parts.quantTables[c] : 0});
    frame.resize(frame.size() + parts.frameExtraBytes, 0);
    jpegSegment(out, parts.frame, frame);
    if (parts.huffman)
        for (int table : {0x00, 0x10}) {
            // One code of length 1, zero counts for the other 15 lengths, then the symbol 0: 18
            // bytes in all.
            Bytes huffman{std::uint8_t(table), 1};
            huffman.resize(17, 0);
            huffman.push_back(0);
            jpegSegment(out, 0xc4, huffman);
        }
    append(out, parts.beforeScans);
    for (std::size_t i = 0; i < parts.scans.size(); ++i) {
        jpegSegment(out, 0xda, parts.scans[i]);
        // Two bytes stand in for the scan's data. In a baseline grey file each block takes two
        // one-bit codes, so these 16 bits cover 8 of the 64 blocks; past them libjpeg supplies
        // zeros with a warning, which onLibjpegMessage drops.
        append(out, {0x00, 0x00});
        if (i == 0)
            append(out, parts.afterFirstScan);
    }
    append(out, {0xff, 0xd9});
    return out;
}

// A scan header of the first `count` components with tables 0, and the band and approximation given.
Bytes scanOf(int count, int first = 0, int last = 63, int approximation = 0) {
    Bytes scan{std::uint8_t(count)};
    for (int c = 1; c <= count; ++c)
        append(scan, {c, 0x00});
    // The approximation byte holds the previous bit position in its high four bits and the current
    // one in its low four: 0x01 leaves out one bit, and 0x10 is the refinement that brings it in.
    append(scan, {first, last, approximation});
    return scan;
}

Bytes segment(int code, const Bytes& body) {
    Bytes out;
    jpegSegment(out, code, body);
    return out;
}

// A Huffman table segment body of one table: class and index, the counts of codes of each length, the
// symbols.
Bytes huffmanTable(int classAndIndex, std::initializer_list<int> counts, std::initializer_list<int> symbols) {
    Bytes body{std::uint8_t(classAndIndex)};
    for (int count : counts)
        body.push_back(std::uint8_t(count));
    // Fills the lengths not given with zero counts. The counts are not checked against the
    // symbols, so a row can build a table that contradicts itself.
    body.resize(17, 0);
    for (int symbol : symbols)
        body.push_back(std::uint8_t(symbol));
    return body;
}

Parts progressive(std::vector<Bytes> scans, std::vector<int> sampling = {0x11}) {
    Parts parts;
    parts.frame = 0xc2;
    parts.scans = std::move(scans);
    parts.sampling = std::move(sampling);
    return parts;
}

// The frame stays baseline. Unless scans are given, one interleaved scan covers components 1 to 3,
// so a `sampling` of another size needs its own scans.
Parts colour(std::vector<int> sampling, std::vector<Bytes> scans = {scanOf(3)}) {
    Parts parts;
    parts.sampling = std::move(sampling);
    parts.scans = std::move(scans);
    return parts;
}

TEST(JpegHeaderRules, RefuseWhatLibjpegRefusesBeforeTheFirstRow) {
    struct Row {
        // Names the case only. A row carries no expected verdict, because libjpeg supplies it when
        // the test runs.
        std::string name;
        Parts parts;
    };
    const std::vector<Row> rows = [] {
        std::vector<Row> all = {
            {"grey baseline", {}},
            {"colour baseline", colour({0x22, 0x11, 0x11})},
            {"no Huffman tables, sequential", [] {
                 Parts parts = colour({0x22, 0x11, 0x11});
                 parts.huffman = false;
                 return parts;
             }()},
            {"no Huffman tables, progressive", [] {
                 Parts parts = progressive({scanOf(1, 0, 0), scanOf(1, 1, 63)});
                 parts.huffman = false;
                 return parts;
             }()},
            {"only a DC table, progressive DC scan", [] {
                 Parts parts = progressive({scanOf(1, 0, 0)});
                 parts.huffman = false;
                 // Goes in without the default tables, so no AC table exists at all; a DC scan has
                 // no use for one.
                 parts.beforeScans = segment(0xc4, huffmanTable(0x00, {1}, {0}));
                 return parts;
             }()},
            {"a scan using Huffman tables 2", [] {
                 Parts parts;
                 // Index 2 is within the range of 0 to 3 but nothing defines it; the next row's
                 // index 5 is out of range.
                 parts.scans = {{1, 1, 0x22, 0, 63, 0}};
                 return parts;
             }()},
            {"a scan using Huffman tables 5", [] {
                 Parts parts;
                 parts.scans = {{1, 1, 0x55, 0, 63, 0}};
                 return parts;
             }()},
            {"a DC refinement naming an undefined DC table",
             progressive({scanOf(1, 0, 0, 0x01), {1, 1, 0x20, 0, 0, 0x10}})},
            {"an AC scan naming an undefined AC table", progressive({scanOf(1, 0, 0), {1, 1, 0x02, 1, 63, 0}})},
            {"an AC scan naming an undefined DC table", progressive({scanOf(1, 0, 0), {1, 1, 0x20, 1, 63, 0}})},
            {"no quantisation table", [] {
                 Parts parts;
                 parts.quantisation = false;
                 return parts;
             }()},
            {"quantisation table 1 undefined", [] {
                 Parts parts;
                 parts.quantTables = {1};
                 return parts;
             }()},
            {"a 16-bit quantisation table", [] {
                 Parts parts;
                 parts.quantisation = false;
                 // The high four bits of 1 mean two-byte values: 1 + 64 × 2 = 129 bytes.
                 Bytes table{0x10};
                 table.resize(129, 1);
                 parts.beforeScans = segment(0xdb, table);
                 return parts;
             }()},
            {"quantisation table 4", [] {
                 Parts parts;
                 Bytes table{0x04};
                 table.resize(65, 1);
                 parts.beforeScans = segment(0xdb, table);
                 return parts;
             }()},
            {"a short quantisation table", [] {
                 Parts parts;
                 // The first byte names table 0, which leaves 29 of the 64 values.
                 parts.beforeScans = segment(0xdb, Bytes(30, 0));
                 return parts;
             }()},
            {"a Huffman table segment with a byte more", [] {
                 Parts parts;
                 // The leftover byte is too short to start another table, which needs at least 17.
                 Bytes table = huffmanTable(0x00, {1}, {0});
                 table.push_back(0);
                 parts.beforeScans = segment(0xc4, table);
                 return parts;
             }()},
            {"Huffman table class 2", [] {
                 Parts parts;
                 parts.beforeScans = segment(0xc4, huffmanTable(0x20, {1}, {0}));
                 return parts;
             }()},
            {"a DC table with a symbol past 15", [] {
                 Parts parts;
                 // Two codes of two bits, for symbols 16 and 17. A DC symbol is the bit length of
                 // a difference, and libjpeg takes none above 15.
                 parts.beforeScans = segment(0xc4, huffmanTable(0x00, {0, 2}, {0x10, 0x11}));
                 return parts;
             }()},
            {"a DC table of two codes of one bit", [] {
                 Parts parts;
                 // Two one-bit codes would be 0 and 1, but a code of all ones is not allowed, so
                 // one bit has room for a single code.
                 parts.beforeScans = segment(0xc4, huffmanTable(0x00, {2}, {0, 1}));
                 return parts;
             }()},
            {"a DC table without codes", [] {
                 Parts parts;
                 parts.beforeScans = segment(0xc4, huffmanTable(0x00, {}, {}));
                 return parts;
             }()},
            {"sampled 3x1, 2x1, 2x1", colour({0x31, 0x21, 0x21})},
            {"sampled 2x1, 3x1, 1x1", colour({0x21, 0x31, 0x11})},
            {"sampled 4x1, 1x1, 1x1", colour({0x41, 0x11, 0x11})},
            {"sampled 1x1, 2x2, 1x1", colour({0x11, 0x22, 0x11})},
            {"sampled 1x2, 1x2, 1x1", colour({0x12, 0x12, 0x11})},
            {"sampled 4x4, 1x1, 1x1, interleaved", colour({0x44, 0x11, 0x11})},
            {"sampled 4x4, 1x1, 1x1, a scan each",
             colour({0x44, 0x11, 0x11}, {scanOf(1), {1, 2, 0x00, 0, 63, 0}, {1, 3, 0x00, 0, 63, 0}})},
            {"sampled 4x3, 2x1, 1x1, a scan each",
             colour({0x43, 0x21, 0x11}, {scanOf(1), {1, 2, 0x00, 0, 63, 0}, {1, 3, 0x00, 0, 63, 0}})},
            {"sampled 4x2, 2x1, 1x1, interleaved", colour({0x42, 0x21, 0x11})},
            {"four components of 10 blocks", colour({0x22, 0x11, 0x11, 0x22}, {scanOf(4)})},
            {"four components of 11 blocks", colour({0x22, 0x11, 0x21, 0x22}, {scanOf(4)})},
            {"two components", colour({0x11, 0x11}, {scanOf(2)})},
            {"a progressive first scan leaving out 13 bits", progressive({scanOf(1, 0, 0, 0x0d)})},
            {"a progressive first scan leaving out 14 bits", progressive({scanOf(1, 0, 0, 0x0e)})},
            {"a refinement by two bits", progressive({scanOf(1, 0, 0, 0x02), scanOf(1, 0, 0, 0x20)})},
            {"an AC scan of two components",
             progressive({scanOf(3, 0, 0), scanOf(2, 1, 63)}, {0x11, 0x11, 0x11})},
            {"a DC scan reaching coefficient 5", progressive({scanOf(1, 0, 5)})},
            {"an AC band from 5 to 3", progressive({scanOf(1, 0, 0), scanOf(1, 5, 3)})},
            {"an AC band to 64", progressive({scanOf(1, 0, 0), scanOf(1, 5, 64)})},
            {"a baseline scan of coefficient 0 alone", [] {
                 Parts parts;
                 // The same band and approximation as the progressive row that leaves out 14 bits.
                 // In a sequential file libjpeg only warns about these fields.
                 parts.scans = {scanOf(1, 0, 0, 0x0e)};
                 return parts;
             }()},
            {"a second frame header", [] {
                 Parts parts;
                 // Repeats the first frame header's values exactly, so its presence alone is what
                 // is tested.
                 parts.beforeScans = segment(0xc0, {8, 0, 64, 0, 64, 1, 1, 0x11, 0});
                 return parts;
             }()},
            {"an extended frame", [] {
                 Parts parts;
                 parts.frame = 0xc1;
                 return parts;
             }()},
            {"a frame header with a byte more", [] {
                 Parts parts;
                 parts.frameExtraBytes = 1;
                 return parts;
             }()},
            {"a scan naming component 9", [] {
                 Parts parts;
                 parts.scans = {{1, 9, 0x00, 0, 63, 0}};
                 return parts;
             }()},
            {"a scan naming a component twice", colour({0x11, 0x11, 0x11}, {{3, 1, 0, 1, 0, 3, 0, 0, 63, 0}})},
            {"a scan header with two bytes more", colour({0x11, 0x11, 0x11}, {{3, 1, 0, 2, 0, 3, 0, 0, 63, 0, 0, 0}})},
            {"a restart interval of 3 bytes", [] {
                 Parts parts;
                 parts.beforeScans = segment(0xdd, {0, 1, 0});
                 return parts;
             }()},
            {"a width of 65501", [] {
                 Parts parts;
                 // One more than 65500, the largest side libjpeg takes.
                 parts.side = 65501;
                 return parts;
             }()},
            {"progressive, components 2 and 3 never scanned",
             progressive({scanOf(1, 0, 0)}, {0x11, 0x11, 0x11})},
            {"a reserved marker between progressive scans", [] {
                 Parts parts = progressive({scanOf(1, 0, 0), scanOf(1, 1, 63)});
                 // Read before the first row because the file is progressive;
                 // StopAtASingleScansData covers a reserved marker after a single scan.
                 parts.afterFirstScan = {0xff, 0x02};
                 return parts;
             }()},
            {"a second frame header between progressive scans", [] {
                 Parts parts = progressive({scanOf(1, 0, 0), scanOf(1, 1, 63)});
                 parts.afterFirstScan = segment(0xc2, {8, 0, 64, 0, 64, 1, 1, 0x11, 0});
                 return parts;
             }()},
            {"arithmetic conditioning, in order", [] {
                 Parts parts;
                 // Pairs of table index and value. For DC table 0, 0x10 holds the lower bound 0 in
                 // its low four bits and the upper bound 1 in its high four; the next row's 0x01
                 // swaps them.
                 parts.beforeScans = segment(0xcc, {0, 0x10, 16, 5});
                 return parts;
             }()},
            {"arithmetic conditioning, bounds the wrong way round", [] {
                 Parts parts;
                 parts.beforeScans = segment(0xcc, {0, 0x01});
                 return parts;
             }()},
        };
        // Every marker code libjpeg does not take ahead of the scan data, and those it does.
        for (int code : {0x02, 0x4f, 0xbf, 0xc3, 0xc5, 0xc8, 0xcb, 0xcf, 0xde, 0xdf, 0xf0, 0xfd, 0xdc, 0xe0,
                         0xee, 0xfe}) {
            Parts parts;
            // The body is the same for each code, so rows differ only in the marker.
            parts.beforeScans = segment(code, {0, 0});
            char name[32];
            std::snprintf(name, sizeof name, "marker %02x before the scan", code);
            all.push_back({name, parts});
        }
        return all;
    }();
    for (const Row& row : rows) {
        const Bytes jpeg = build(row.parts);
        SCOPED_TRACE(row.name);
        const std::string rules = rulesAnswer(jpeg);
        // The rules are not told the scale, so their one answer has to agree with libjpeg at both
        // sizes.
        for (const unsigned scale : {8u, 1u}) {
            SCOPED_TRACE(scale);
            // A mismatch either way fails, whether the rules are too strict or too lax; the
            // printed text is empty when they took the file.
            EXPECT_EQ(!rules.empty(), libjpegRefusesBeforeTheFirstRow(jpeg, scale)) << rules;
        }
    }
}

// libjpeg decodes arithmetic coding, and the decoder refuses it from the frame header, whatever follows.
TEST(JpegHeaderRules, RefuseArithmeticCoding) {
    const Bytes files[] = {
        smallPhotoJpeg(1, JpegCoding::Arithmetic),
        smallPhotoJpeg(3, JpegCoding::Arithmetic),
        withArithmeticFrame(jpegWithoutData(64, 64, 1, true, 3, true)),
    };
    for (const Bytes& jpeg : files) {
        // Shows that libjpeg does give a row, which is why these files cannot be rows of the table
        // above.
        EXPECT_FALSE(libjpegRefusesBeforeTheFirstRow(jpeg, 8));
        // The exact text is compared, so that a refusal for some other reason does not pass.
        EXPECT_EQ(rulesAnswer(jpeg), "is an arithmetic-coded JPEG, which is not decoded");
    }
}

// What libjpeg reads only after a single scan's last row does not count: a second scan, a marker it does
// not take.
TEST(JpegHeaderRules, StopAtASingleScansData) {
    const Bytes files[] = {jpegWithRepeatedScan(), jpegWithReservedMarkerAfterItsScan()};
    for (const Bytes& jpeg : files) {
        // Reading one row does not take libjpeg past the scan's data, and rulesAnswer likewise
        // returns at the first scan header.
        EXPECT_FALSE(libjpegRefusesBeforeTheFirstRow(jpeg, 8));
        EXPECT_EQ(rulesAnswer(jpeg), "");
    }
}

} // namespace
