// EXIF blocks built to make a metadata reader loop or wander: whatever the block, a metadata read, a
// probe or a decode costs little, and a block that breaks the walk's rules loses its metadata, never
// the photo.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "ExifDirectories.h"

#include <testkit/CallCost.h>
#include <testkit/HostileExif.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;
using namespace testkit::exif;

namespace {

using Directory = codec::ExifDirectories::Directory;

// The two sides differ so that a quarter turn shows in the answer: 64x48 as stored, 48x64 once
// turned.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Seconds of CPU for one call, held only where callLimitsApply() says the figures can be compared.
constexpr double kCpuLimit = 1.0;
// Growth of resident memory for one call: 256 << 20 is 268,435,456 bytes, passed through
// memoryBound before it is compared.
constexpr std::uint64_t kResidentLimit = 256ull << 20;

constexpr std::uint16_t kImageDescription = 0x010E;
constexpr std::uint16_t kOffsetTimeOriginal = 0x9011;
constexpr std::uint16_t kGpsVersion = 0x0000;
constexpr std::uint16_t kInteropIndex = 0x0001;
// A field type, not a tag like the four above: raw bytes, so an entry's count is its size in
// bytes.
constexpr std::uint16_t kUndefined = 7;

std::shared_ptr<Image> pattern() {
    Bytes pixels(std::size_t(kWidth) * kHeight * 4, 255);
    // Only red varies, the other channels stay at 255. i steps by whole pixels, so red runs 0, 4,
    // 8 and on, wrapping at 251: pixel 63 has i = 252 and gets 1.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = std::uint8_t(i % 251);
    return Image::fromBuffer(Image::Format::RGBA8, kWidth, kHeight, std::move(pixels), true);
}

// A failed encode comes back as an empty buffer, which the caller has to check before it builds on
// it.
Bytes plainJpeg() {
    return ImageEncoder::jpeg(*pattern(), 0.8).value_or(Bytes{});
}

// Writes one RIFF chunk. The size field holds the body's own length, without the pad byte that
// brings an odd body to an even boundary: a body of 5 bytes is announced as 5 and takes 6.
// Counting the pad would hand the reader one byte too many.
void appendChunk(Bytes& out, const char* fourcc, std::span<const std::uint8_t> body) {
    out.insert(out.end(), fourcc, fourcc + 4);
    put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

// A simple lossy WebP turned into the extended format with an EXIF chunk holding `tiff`.
Bytes webpWithExif(const Bytes& tiff) {
    const Bytes simple = ImageEncoder::webp(*pattern(), 0.8).value_or(Bytes{});
    // 12 bytes of RIFF header and 8 of chunk header are the least that the copy from offset 12 can
    // work with. A failed encode, being empty, ends here too, and the caller's ASSERT reports it.
    if (simple.size() < 20)
        return {};
    Bytes vp8x{0x08, 0, 0, 0}; // flags: EXIF
    // The canvas sides are stored less one, as 24-bit little-endian numbers: 64 becomes 63, 0, 0
    // and 48 becomes 47, 0, 0. With the four bytes of flags the chunk's body is 10 bytes long.
    for (int side : {kWidth - 1, kHeight - 1})
        vp8x.insert(vp8x.end(), {std::uint8_t(side), std::uint8_t(side >> 8), std::uint8_t(side >> 16)});
    // The form type goes into the body because the RIFF size counts it, while the eight bytes of
    // "RIFF" and the size itself stay outside that count.
    Bytes body{'W', 'E', 'B', 'P'};
    appendChunk(body, "VP8X", vp8x);
    body.insert(body.end(), simple.begin() + 12, simple.end()); // the image chunk as it was
    appendChunk(body, "EXIF", tiff);
    Bytes out{'R', 'I', 'F', 'F'};
    put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A camera's layout: the first directory (orientation 8, software, description) with Exif and GPS
// pointers and a next link to the thumbnail's directory; the Exif directory (date with its offset, a
// comment) pointing at the Interop one. Every directory once.
Bytes cameraBlock() {
    const std::string software = "Camera 1.0";
    const std::string description = "Harbour at dawn";
    const std::string date = "2020:09:13 12:26:40";
    const std::string offset = "+00:00";
    // The explicit length of 8 keeps the three zero bytes of the character-code prefix; built from
    // the bare literal, the string would stop after "ASCII" and the comment's text would start in
    // the wrong place.
    const std::string comment = std::string("ASCII\0\0\0", 8) + "Tide out";
    // Layout: header, directories, then the data they point at.
    const std::uint32_t primary = 8;
    // Offsets are worked out before anything is written, so the number given to directorySize must
    // match the entries listed below. A directory takes 2 + 12 × n + 4 bytes: Exif starts at 8 +
    // 78 = 86, GPS at 86 + 54 = 140, Interop at 158, the thumbnail's at 176 and the data at 194.
    // An entry added without raising its count shifts all that follows.
    const std::uint32_t exifAt = primary + directorySize(6);
    const std::uint32_t gpsAt = exifAt + directorySize(4);
    const std::uint32_t interopAt = gpsAt + directorySize(1);
    const std::uint32_t thumbnailAt = interopAt + directorySize(1);
    std::uint32_t dataAt = thumbnailAt + directorySize(1);
    Bytes data;
    // Stores a value and returns its offset from the start of the block, ready to go into an
    // entry. Braced lists are evaluated in order, so the description lands at 194, the software 16
    // bytes later at 210 and the resolution at 221.
    auto place = [&](const std::string& text) {
        const std::uint32_t at = dataAt + std::uint32_t(data.size());
        data.insert(data.end(), text.begin(), text.end());
        return at;
    };
    // Text counts include the terminating zero, hence size() + 1 beside a string with '\0' added.
    const std::vector<Entry> primaryEntries{
        {kImageDescription, kAscii, std::uint32_t(description.size() + 1), place(description + '\0')},
        orientation(8),
        {kSoftware, kAscii, std::uint32_t(software.size() + 1), place(software + '\0')},
        {kExifPointer, kLong, 1, exifAt},
        {kGpsPointer, kLong, 1, gpsAt},
        {0x011A, 5, 1, place(std::string("\x48\0\0\0\1\0\0\0", 8))}, // XResolution 72/1
    };
    // The comment is the one text here without a terminating zero: its type is raw bytes, and its
    // count of 16 is the 8-byte prefix plus "Tide out".
    const std::vector<Entry> exifEntries{
        {kDateTimeOriginal, kAscii, std::uint32_t(date.size() + 1), place(date + '\0')},
        {kOffsetTimeOriginal, kAscii, 7, place(offset + '\0')},
        {0x9286, kUndefined, std::uint32_t(comment.size()), place(comment)},
        {kInteropPointer, kLong, 1, interopAt},
    };
    // The directories must be written in the order their offsets were computed, and the data last,
    // or the pointers above lead to the wrong bytes.
    Bytes out = tiffHeader();
    appendDirectory(out, primaryEntries, thumbnailAt);
    appendDirectory(out, exifEntries);
    // Values of up to four bytes sit in the entry itself, not at an offset: 0x00000202 in
    // little-endian order is the bytes 2, 2, 0, 0.
    appendDirectory(out, {{kGpsVersion, 1, 4, 0x00000202}});
    appendDirectory(out, {{kInteropIndex, kAscii, 4, 0x00383952}}); // "R98"
    // Deliberately unlike the first directory's 8: a reader that let the thumbnail's orientation
    // win would answer 1 and fail the comparison.
    appendDirectory(out, {orientation(1)});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Puts a read into one line of text, so that a measured call can hand it back and a single
// comparison covers it. Orientation is printed even when absent, as "-", the other fields only
// when set; a refused block must therefore give exactly "orientation -", and any stray field
// breaks the match.
std::string metadataAnswer(const core::Expected<ImageMetadata>& read) {
    if (!read)
        return "error " + read.error().code;
    const ImageMetadata& m = read.value();
    std::string out = "orientation " + (m.exifOrientation ? std::to_string(*m.exifOrientation) : "-");
    if (m.software)
        out += ", software " + *m.software;
    if (m.description)
        out += ", description " + *m.description;
    if (m.userComment)
        out += ", comment " + *m.userComment;
    // Whole seconds since 1970. The camera block's date carries the offset "+00:00", so 1600000000
    // is expected whatever the machine's time zone.
    if (m.dateTimeOriginal)
        out += ", date " + std::to_string(std::int64_t(m.dateTimeOriginal->timeIntervalSince1970()));
    return out;
}

std::string sizeAnswer(double width, double height) {
    return std::to_string(int(width)) + "x" + std::to_string(int(height));
}

std::string probeAnswer(const std::filesystem::path& file) {
    auto probe = ImageDecoder::probeFile(file);
    if (!probe)
        return "error " + probe.error().code;
    const auto& found = probe.value();
    return sizeAnswer(found.pixelSize.width, found.pixelSize.height) + ", orientation " +
           (found.metadata.exifOrientation ? std::to_string(*found.metadata.exifOrientation) : "-");
}

// Gives the size alone: it shows that the picture was kept and which way it was turned, not that
// its pixels are right.
std::string decodeAnswer(const Bytes& bytes) {
    auto decoded = ImageDecoder::decode(bytes);
    if (!decoded)
        return "error " + decoded.error().code;
    return sizeAnswer(decoded.value()->pixelWidth(), decoded.value()->pixelHeight());
}

struct Block {
    const char* name;
    Bytes tiff;
    // What a metadata read gives (orientation first); a decode turns the picture by that orientation.
    std::string metadata;
    // Repeats the number inside the metadata text, because the expected size and the probe's
    // answer are built from it.
    int orientation; // 0: none
};

std::vector<Block> blocks() {
    // A refused block is a successful read with nothing in it, not an error: the text starts with
    // "orientation", where a failure would start with "error".
    const std::string refused = "orientation -";
    return {
        {"3,000 pointers to the first directory", pointersToFirstDirectory(3000), refused, 0},
        {"160 pointers to the first directory", pointersToFirstDirectory(160), refused, 0},
        {"a directory pointing at itself", selfPointingDirectory(), refused, 0},
        {"1,000 nested directories", nestedDirectories(1000), refused, 0},
        {"a camera's five directories", cameraBlock(),
         "orientation 8, software Camera 1.0, description Harbour at dawn, comment Tide out, date 1600000000",
         8},
    };
}

// Orientations 5 to 8 swap width and height, 1 to 4 keep them. 0, for a block without orientation,
// falls outside the range and counts as not turned.
bool turned(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

TEST(HostileMetadata, EveryEntryPointReadsAnyExifBlockCheaplyAndKeepsThePicture) {
    testkit::TemporaryFolder folder;
    const Bytes plain = plainJpeg();
    ASSERT_FALSE(plain.empty());
    for (const Block& block : blocks()) {
        SCOPED_TRACE(block.name);
        const Bytes jpeg = jpegWithExif(plain, block.tiff);
        const Bytes webp = webpWithExif(block.tiff);
        ASSERT_FALSE(webp.empty());
        const auto file = folder.write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
        // The camera block's 8 makes this 48x64; the refused blocks leave the picture as stored,
        // 64x48.
        const std::string upright =
            turned(block.orientation) ? sizeAnswer(kHeight, kWidth) : sizeAnswer(kWidth, kHeight);
        const std::string orientation = block.orientation ? std::to_string(block.orientation) : "-";
        struct Call {
            const char* entryPoint;
            std::function<std::string()> run;
            std::string expected;
        };
        // The lambdas hold references to this round's jpeg, webp and file, so they have to run
        // before the loop moves to the next block.
        const Call calls[] = {
            {"JPEG readMetadata", [&] { return metadataAnswer(ImageDecoder::readMetadata(jpeg)); },
             block.metadata},
            {"JPEG probeFile", [&] { return probeAnswer(file); }, upright + ", orientation " + orientation},
            {"JPEG decode", [&] { return decodeAnswer(jpeg); }, upright},
            {"WebP readMetadata", [&] { return metadataAnswer(ImageDecoder::readMetadata(webp)); },
             block.metadata},
            {"WebP decode", [&] { return decodeAnswer(webp); }, upright},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.entryPoint);
            const testkit::CallCost cost = testkit::measureCall({}, call.run);
            std::printf("%-40s %-18s %s, %.2f s CPU, +%.1f MB, child %.1f s: %s\n", block.name,
                        call.entryPoint, cost.returned ? "returned" : cost.ending.c_str(), cost.cpuSeconds,
                        double(cost.residentGrowth) / (1 << 20), cost.wallSeconds, cost.answer.c_str());
            EXPECT_TRUE(cost.returned) << cost.ending;
            // Without a return there is no answer to compare; the remaining calls and blocks are
            // still measured.
            if (!cost.returned)
                continue;
            EXPECT_EQ(cost.answer, call.expected);
            if (testkit::callLimitsApply()) {
                EXPECT_LE(cost.cpuSeconds, kCpuLimit);
            }
            EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kResidentLimit));
        }
    }
}

TEST(HostileMetadata, ThePhotosOwnFieldsAreStillRead) {
    // The encoder's block (written by libexif) read back through every entry point.
    ImageMetadata metadata;
    metadata.exifOrientation = 6;
    metadata.software = "Corvane";
    metadata.description = "created by Corvane";
    metadata.userComment = "caf\xC3\xA9"; // written as UCS-2
    metadata.dateTimeOriginal = core::Date(1'600'000'000);
    const Bytes jpeg = ImageEncoder::jpeg(*pattern(), 0.8, metadata).value_or(Bytes{});
    const Bytes webp = ImageEncoder::webp(*pattern(), 0.8, metadata).value_or(Bytes{});
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(webp.empty());
    for (const Bytes* bytes : {&jpeg, &webp}) {
        auto read = ImageDecoder::readMetadata(*bytes);
        ASSERT_TRUE(read);
        // Compares the whole structure, so a field that came back without having been written
        // fails as well as one that was lost.
        EXPECT_EQ(read.value(), metadata);
        // Orientation 6 is a quarter turn, so the 64x48 pattern must come out as 48x64 from both
        // formats.
        EXPECT_EQ(decodeAnswer(*bytes), sizeAnswer(kHeight, kWidth));
    }
    testkit::TemporaryFolder folder;
    EXPECT_EQ(probeAnswer(folder.write("photo.jpg", std::string(jpeg.begin(), jpeg.end()))),
              sizeAnswer(kHeight, kWidth) + ", orientation 6");
}

// The walk's rules, block by block.
TEST(ExifDirectories, FollowsEachDirectoryOnceAndRefusesABlockThatLoops) {
    auto withPrimary = [](const std::vector<Entry>& entries, std::uint32_t next = 0) {
        Bytes out = tiffHeader();
        appendDirectory(out, entries, next);
        return out;
    };
    // Directories placed one after another from offset 8, each of one entry (18 bytes) unless given.
    const std::uint32_t second = 8 + directorySize(3);
    // The first directory has three entries and takes 42 bytes, which puts the second at 50 and
    // the third at 68.
    const std::uint32_t third = second + directorySize(1);
    // Builds three directories at 8, 50 and 68, the last one empty. secondTarget decides the
    // shape: 68 goes on down the chain, 8 loops to the first directory and 50 makes the second
    // point at itself. The two pointer tags decide whether a kind of directory occurs twice.
    auto chain = [&](std::uint16_t firstPointer, std::uint16_t secondPointer, std::uint32_t secondTarget) {
        Bytes out = tiffHeader();
        appendDirectory(out, {orientation(3), {firstPointer, kLong, 1, second}, {kSoftware, kAscii, 2, 'x'}});
        appendDirectory(out, {{secondPointer, kLong, 1, secondTarget}});
        appendDirectory(out, {});
        return out;
    };
    struct Case {
        const char* name;
        Bytes tiff;
        bool read;
    };
    // With the block after it, this tests both sides of the limit: one entry over the budget is
    // refused, exactly the budget is read. The entries are plain shorts with no pointer among
    // them, so their number is all that differs.
    Bytes overBudget = tiffHeader();
    appendDirectory(overBudget, std::vector<Entry>(codec::ExifDirectories::kEntryBudget + 1,
                                                   Entry{0x9999, kShort, 1, 1}));
    Bytes atBudget = tiffHeader();
    appendDirectory(atBudget,
                    std::vector<Entry>(codec::ExifDirectories::kEntryBudget, Entry{0x9999, kShort, 1, 1}));
    const Case cases[] = {
        {"a chain of distinct kinds", chain(kExifPointer, kInteropPointer, third), true},
        {"a sub-directory pointing back at the first", chain(kExifPointer, kGpsPointer, 8), false},
        {"a sub-directory pointing at itself", chain(kExifPointer, kGpsPointer, second), false},
        {"a second Exif directory", chain(kExifPointer, kExifPointer, third), false},
        {"a second pointer to the same Exif directory",
         withPrimary({{kExifPointer, kLong, 1, second}, {kExifPointer, kLong, 1, second}}), false},
        {"the thumbnail's link back at the first", withPrimary({orientation(3)}, 8), false},
        {"3,000 pointers to the first directory", pointersToFirstDirectory(3000), false},
        {"1,000 nested directories", nestedDirectories(1000), false},
        {"more entries than the budget", overBudget, false},
        {"entries up to the budget", atBudget, true},
        {"a camera's five directories", cameraBlock(), true},
        // Missing, not hostile: the rest of the block is read.
        {"a pointer past the end", withPrimary({orientation(3), {kExifPointer, kLong, 1, 1u << 30}}), true},
        {"a pointer into the header", withPrimary({orientation(3), {kGpsPointer, kLong, 1, 2}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tells a refused block from one read in part. A pointer outside the block, whether at 1
        // << 30 or at 2 inside the 8-byte header, costs only the directory it names, so those
        // cases still expect a result.
        const auto read = codec::ExifDirectories::read(c.tiff);
        EXPECT_EQ(read.has_value(), c.read);
    }
    const auto camera = codec::ExifDirectories::read(cameraBlock());
    ASSERT_TRUE(camera);
    for (const auto& [directory, tag] :
         {std::pair{Directory::Primary, kSoftware}, std::pair{Directory::Exif, kDateTimeOriginal},
          std::pair{Directory::Gps, kGpsVersion}, std::pair{Directory::Interop, kInteropIndex},
          std::pair{Directory::Thumbnail, kOrientation}})
        EXPECT_TRUE(camera->find(directory, tag)) << int(directory) << " " << tag;
    EXPECT_FALSE(camera->find(Directory::Primary, kDateTimeOriginal)); // each tag in its own directory
}

TEST(ExifDirectories, ReadsBothByteOrdersAndLeavesOutWhatLiesOutsideTheBlock) {
    // Big-endian: orientation 6 and an ASCII value stored past the entries.
    const Bytes motorola{'M',  'M',  0,   42,  0,   0, 0, 8,              // header
                         0,    2,                                         // two entries
                         0x01, 0x12, 0,   3,   0,   0, 0, 1, 0, 6, 0, 0,  // Orientation SHORT 6
                         0x01, 0x31, 0,   2,   0,   0, 0, 6, 0, 0, 0, 38, // Software, 6 bytes at 38
                         0,    0,    0,   0,                              // no next directory
                         'L',  'e',  'n', 's', '!', 0};
    const auto read = codec::ExifDirectories::read(motorola);
    ASSERT_TRUE(read);
    const auto* turn = read->find(Directory::Primary, kOrientation);
    ASSERT_TRUE(turn);
    // The value is kept as the block's raw bytes, and short16 reads them in the block's own byte
    // order: 0, 6 is 6 here. A short fills the first two bytes of the four-byte field.
    EXPECT_EQ(read->short16(turn->value.data()), 6);
    const auto* software = read->find(Directory::Primary, kSoftware);
    ASSERT_TRUE(software);
    // The text begins at 38 because 8 bytes of header, 2 of count, 24 of entries and 4 of link
    // precede it. Its terminating zero is part of the value, hence the length of 6.
    EXPECT_EQ(std::string(software->value.begin(), software->value.end()), std::string("Lens!\0", 6));

    // A directory cut short gives the entries it holds; a value past the end, an unknown type and a
    // size that wraps are left out.
    Bytes cut = tiffHeader();
    // Each of the first four entries fails in its own way: 200 bytes from offset 30 run past the
    // end; 99 is no known type; 8 + 0xFFFFFFFF wraps to 7 in 32 bits; and 0x80000001 shorts of two
    // bytes wrap to a size of 2. Sums done in 32 bits would let the last two through.
    appendDirectory(cut, {{kSoftware, kAscii, 200, 30},
                          {kImageDescription, 99, 4, 0},
                          {0x9286, kUndefined, 0xFFFFFFFF, 8},
                          {0x8298, kShort, 0x80000001u, 8},
                          orientation(5),
                          orientation(7)});
    // 16 bytes are the 4 of the link and the 12 of one entry. The directory still announces six
    // entries but now holds five.
    cut.resize(cut.size() - 16); // the last entry and the link are gone
    const auto partial = codec::ExifDirectories::read(cut);
    ASSERT_TRUE(partial);
    // Only orientation(5) is left. It stands after the four bad entries, so this also shows that
    // skipping one does not end the directory.
    ASSERT_EQ(partial->entries().size(), 1u);
    EXPECT_EQ(partial->entries()[0].tag, kOrientation);
    EXPECT_EQ(partial->short16(partial->entries()[0].value.data()), 5);

    // One fault each: 43 where TIFF has 42, an unknown byte-order mark, and a block that ends
    // before its header does.
    for (const Bytes& notTiff :
         {Bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, Bytes{'X', 'X', 0, 42, 0, 0, 0, 8}, Bytes{'I', 'I', 42}})
        EXPECT_FALSE(codec::ExifDirectories::read(notTiff));
}

} // namespace
