// Hostile pictures, each built here in memory: whatever the file, one call of a decoder entry point returns
// under a 1 GiB address-space limit (a refused multi-gigabyte request does not pass for cheap), grows the
// resident memory by at most 256 MiB and answers with a picture of bounded size or a clear error code.
// Each call runs in a child process of its own (testkit::measureCall); the figures are printed for every
// row. A row that is refused or cheap costs at most a second of CPU. A row that does legitimate work (the
// most a budget admits, a picture at the pixel limit) is held to the format library's own decode of a
// plain file of the same size, run in the same child (testkit::measureCallAgainst): a budget that moves
// changes which of those rows are admitted, not how they are bounded. What the budgets admit costs, in
// absolute figures, is measured by bench/decode_budgets_bench.cpp.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/CallCost.h>
#include <testkit/HeifFiles.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include "support/HostilePictures.h"
#include "support/JpegTails.h"
#include "support/MotionPhotos.h"
#include "support/ReferenceDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;

namespace {

// A refused or cheap row costs hundredths of a second.
constexpr double kMaxCpuSeconds = 1.0;
// A row at work, in yardsticks: these cost 0.8 to 2 of theirs, on a busy machine as on a quieter one; one
// that costs ten times what it should is far past this.
constexpr double kMaxRelativeCpu = 5.0;
// The largest picture a row holds is 8000 x 8000 grey with its coefficients (183 MiB).
constexpr std::uint64_t kMaxResidentGrowth = std::uint64_t(256) << 20;
// Thumbnails in the app are asked at this size.
constexpr double kThumbnailSide = 512;

// The pictures of the rows.

Bytes progressiveScans8000Gray() {
    return jpegWithoutData(8000, 8000, 1, true, 1000, true);
}

Bytes progressiveScans12000Colour() {
    return jpegWithoutData(12000, 12000, 3, true, 1000, true);
}

// Within the scan budget, but its coefficients (2 bytes for each of 3 samples a pixel) are more than
// libjpeg may hold.
Bytes progressive8000Colour() {
    return jpegWithoutData(8000, 8000, 3, true, 10, true);
}

Bytes progressiveHeader12000() {
    return jpegWithoutData(12000, 12000, 1, true, 1, false);
}

Bytes progressiveHeader60000() {
    return jpegWithoutData(60000, 60000, 1, true, 1, false);
}

Bytes baselineHeader60000() {
    return jpegWithoutData(60000, 60000, 1, false, 1, false);
}

// Four times the pixel limit: the most a scaled decode reads, so a thumbnail is still made of it.
Bytes baseline16000Colour() {
    return jpegWithoutData(16000, 16000, 3, false, 1, true);
}

Bytes baseline16001x16000Colour() {
    return jpegWithoutData(16001, 16000, 3, false, 1, true);
}

Bytes baselineHeader7000x5700() {
    return jpegWithoutData(7000, 5700, 3, false, 1, false);
}

Bytes photoJpeg() {
    return *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
}

// Two bytes of scan data, then the end marker: the data stops at a marker long before the picture is
// whole.
Bytes baseline7000x5700StoppingAtItsEnd() {
    Bytes jpeg = jpegWithoutData(7000, 5700, 3, false, 1, false);
    append(jpeg, {0x00, 0x00, 0xff, 0xd9});
    return jpeg;
}

// Stray bytes between the scan data and the end marker, which libjpeg skips with a warning.
Bytes photoJpegWithStrayBytes() {
    Bytes jpeg = photoJpeg();
    jpeg.insert(jpeg.end() - 2, 16, 0x5a);
    return jpeg;
}

// Refused by libjpeg only after the picture's last row.
Bytes photoJpegWithItsScanRepeated() {
    return withItsScanRepeated(photoJpeg());
}

Bytes photoJpegWithAReservedMarker() {
    return withAReservedMarker(photoJpeg());
}

// 180 MiB of APP1 segments (none an EXIF block), within the largest file a decode reads.
Bytes app1Padding() {
    constexpr std::size_t kPaddingBytes = std::size_t(180) << 20;
    constexpr std::size_t kBodyBytes = 65533; // the largest segment
    const Bytes body(kBodyBytes, 0x20);
    Bytes out;
    out.reserve(kPaddingBytes + kBodyBytes + 4);
    while (out.size() < kPaddingBytes)
        jpegSegment(out, 0xe1, body);
    return out;
}

Bytes photoJpegWithApp1PaddingAfterItsScan() {
    return withBeforeItsEnd(photoJpeg(), app1Padding());
}

Bytes photoJpegWithApp1PaddingBeforeItsFrame() {
    Bytes jpeg = photoJpeg();
    const Bytes padding = app1Padding();
    jpeg.insert(jpeg.begin() + 2, padding.begin(), padding.end());
    return jpeg;
}

// A motion photo whose XMP block declares a video past the largest file a decode reads (the row's hole).
constexpr std::uint64_t k200MB = 200'000'000;
Bytes photoJpegDeclaring200MBVideo() {
    return withXmp(photoJpeg(), motionPhotoContainer(0, k200MB));
}

Bytes progressiveScans64x20000() {
    return jpegWithoutData(64, 64, 1, true, 20000, true);
}

// The budget's own measure: a photo's file, its yardstick libjpeg-turbo's decode of the same file.
Bytes greyPhoto4000With33Scans() {
    static const Bytes file = greyPhotoJpeg(4000, 4000, 33);
    return file;
}

// Over 8000 × 8000 (10^6 blocks), the most scans of each costly kind that the scan budget admits: the DC
// scan and 23 more DC scans, or 9 refinement scans of coefficients 1 to 63; one more goes past it. Their
// yardstick is libjpeg-turbo's decode of the same file.
Bytes dcRuns8000To24Scans() {
    static const Bytes file = jpegOfRuns(8000, 8000, JpegRun::Dc, 23);
    return file;
}
Bytes dcRuns8000To25Scans() {
    return jpegOfRuns(8000, 8000, JpegRun::Dc, 24);
}
Bytes refinementRuns8000To10Scans() {
    static const Bytes file = jpegOfRuns(8000, 8000, JpegRun::Refinement, 9);
    return file;
}
Bytes refinementRuns8000To11Scans() {
    return jpegOfRuns(8000, 8000, JpegRun::Refinement, 10);
}

// Arithmetic coding, which the decoder refuses from the frame header: a few bytes of it repeat decisions
// that cost libjpeg-turbo's decoder seconds. DC scans over 8000 x 8000 grey as many as the scan budget
// admits of Huffman-coded ones, and one scan of a 16000 x 16000 colour picture, which a thumbnail of a
// single scan may read.
Bytes arithmeticPhotoJpeg() {
    return smallPhotoJpeg(3, JpegCoding::Arithmetic);
}
Bytes arithmeticDcRuns8000To24Scans() {
    return withArithmeticFrame(jpegOfRuns(8000, 8000, JpegRun::Dc, 23));
}
Bytes arithmetic16000Colour() {
    return withArithmeticFrame(jpegWithoutData(16000, 16000, 3, false, 1, true));
}

// Comment segments before the frame, more than a header probe reads with read-ahead off.
Bytes photoJpegWith200SegmentsBeforeItsFrame() {
    return jpegWithSegmentsBeforeItsFrame(200);
}

Bytes cutPhotoJpeg() {
    const Bytes jpeg = photoJpeg();
    return cut(jpeg, jpeg.size() / 2);
}

Bytes gifScreen7999WithOnePixel() {
    return gif(7999, 7999, {{0, 0, 1, 1}});
}

// Two one-pixel frames at opposite corners of a 7999 x 7999 screen, the last followed by 23.5 KB of image
// data that no frame uses: with it, the frames' data could fill the screen at LZW's best.
Bytes gifCornersWithUnusedData(bool interlaced) {
    return withUnusedImageData(
        gif(7999, 7999, {{0, 0, 1, 1, false, interlaced}, {7998, 7998, 1, 1, false, interlaced}}),
        23 * 1024 + 512);
}

Bytes gifCornersOf7999WithUnusedData() {
    return gifCornersWithUnusedData(false);
}

// Interlaced, the first frame is not shrunk as its rows arrive.
Bytes interlacedGifCornersOf7999WithUnusedData() {
    return gifCornersWithUnusedData(true);
}

Bytes gif65535x976() {
    return gif(65535, 976, {{0, 0, 65535, 976}});
}

Bytes gif65535x488() {
    return gif(65535, 488, {{0, 0, 65535, 488}});
}

Bytes twoFrameNoiseGif() {
    return gif(64, 64, {{0, 0, 64, 64, true}, {0, 0, 64, 64, true}});
}

// Cut halfway through the second frame's data: the first frame is whole.
Bytes gifCutInSecondFrame() {
    const Bytes whole = twoFrameNoiseGif();
    return cut(whole, whole.size() * 3 / 4);
}

// Cut halfway through the first frame's data.
Bytes gifCutInFirstFrame() {
    const Bytes whole = twoFrameNoiseGif();
    return cut(whole, whole.size() / 4);
}

// Image data that inflates to 16 bytes, far short of the picture's 64 million.
Bytes png7999WithoutData() {
    return greyPng(7999, 7999, 16);
}

Bytes cutPhotoPng() {
    const Bytes png = *ImageEncoder::png(*noisePicture(64, 64));
    return cut(png, png.size() / 2);
}

// A strip far longer than a thumbnail's box.
Bytes photoPng4000x40() {
    return *ImageEncoder::png(*noisePicture(4000, 40));
}

Bytes animatedWebpOnePixelOn7999() {
    return animatedWebp(7999, 7999, {{0, 0, 1, 1, 200, 100, 50, 255}});
}

Bytes animatedWebpCornersOf7999() {
    return animatedWebp(7999, 7999, {{0, 0, 1, 1, 200, 100, 50, 255}, {7998, 7998, 1, 1, 50, 100, 200, 255}});
}

Bytes cutPhotoWebp() {
    const Bytes webp = *ImageEncoder::webp(*noisePicture(64, 64), 0.9);
    return cut(webp, webp.size() / 2);
}

// HEIF: photos coded by heif-enc (made once, in the test's own process, before any child is forked), laid
// out again as the rows need.
namespace heif = testkit::heif;

const heif::File& heifTile() {
    static const heif::File tile = heif::parts(heif::encoded(*noisePicture(64, 64)));
    return tile;
}

const heif::File& heifTile128() {
    static const heif::File tile = heif::parts(heif::encoded(*noisePicture(128, 128)));
    return tile;
}

Bytes heicPhoto() {
    return heif::written(heifTile());
}

Bytes avifPhoto() {
    static const Bytes file = heif::encoded(*noisePicture(64, 64), {true});
    return file;
}

Bytes heicPhoto600x400WithThumbnail(int side) {
    return heif::encoded(*noisePicture(600, 400), {false, side});
}

Bytes heicPhoto600x400WithThumbnail256() {
    static const Bytes file = heicPhoto600x400WithThumbnail(256);
    return file;
}

Bytes heicPhoto600x400WithThumbnail512() {
    static const Bytes file = heicPhoto600x400WithThumbnail(512);
    return file;
}

Bytes heifGrid60000OverFourTiles() {
    return heif::written(heif::grid(heifTile(), 2, 2, 60000, 60000));
}

Bytes heifGridOf10000Tiles() {
    return heif::written(heif::grid(heifTile(), 100, 100, 6400, 6400));
}

// Tiles coded 64 x 64 declared 4000 x 4000: a 64-MP picture from four tiles' data.
Bytes heifGrid8000OfTilesDeclared4000() {
    return heif::written(heif::grid(heifTile(), 2, 2, 8000, 8000, 4000, 4000));
}

Bytes heifGridOfFourTiles() {
    return heif::written(heif::grid(heifTile(), 2, 2, 128, 128));
}

// The tiles' data carries a sequence parameter set of 128 x 128 before their own (which libde265 would
// decode at that size, over the 64 x 64 the grid lays out).
Bytes heifGridWhoseTilesNameAnotherSize() {
    heif::File grid = heif::grid(heifTile(), 2, 2, 128, 128);
    const heif::Bytes& configuration = heifTile128().items.front().properties.front();
    // The hvcC box's arrays, after its 8-byte header and 23 bytes of fields: VPS, SPS, PPS.
    std::size_t at = 8 + 23;
    Bytes prefix;
    for (int array = 0; array < 3; ++array) {
        const int type = configuration[at] & 0x3f;
        const std::size_t length = std::size_t(configuration[at + 3] << 8 | configuration[at + 4]);
        if (type == 33) {
            put32BigEndian(prefix, std::uint32_t(length));
            prefix.insert(prefix.end(), configuration.begin() + std::ptrdiff_t(at + 5),
                          configuration.begin() + std::ptrdiff_t(at + 5 + length));
        }
        at += 5 + length;
    }
    for (auto& item : grid.items)
        if (item.type == "hvc1")
            item.data.insert(item.data.begin(), prefix.begin(), prefix.end());
    return heif::written(grid);
}

Bytes heicCutInItsData() {
    const Bytes file = heicPhoto();
    return cut(file, file.size() - 16);
}

Bytes heicCutInItsMeta() {
    return cut(heicPhoto(), 200);
}

Bytes heicNamingItselfItsThumbnail() {
    heif::File file = heifTile();
    file.references.push_back({"thmb", file.primary, {file.primary}});
    return heif::written(file);
}

// Made ahead in the test's process, so that no row's child runs heif-enc.
void makeHeifPhotos() {
    heifTile();
    heifTile128();
    avifPhoto();
    heicPhoto600x400WithThumbnail256();
    heicPhoto600x400WithThumbnail512();
    ASSERT_FALSE(heifTile().items.empty()) << "heif-enc (Debian's libheif-examples) is needed";
}

// The calls -------------------------------------------------------------------------------------------

enum class Entry { Decode, TargetFit, TargetFill, File, FileThumbnail, GifFrames };

struct Row {
    const char* name;
    Bytes (*build)();
    // An error code, or what was decoded: "W×H" ("N frames W×H" for GIF frames).
    const char* expected;
    bool requireComplete{false};
    // For decodeFile: this many zero bytes follow the data, as a hole in the file.
    std::uint64_t sparseTail{0};
    // The address space the call may add, when not the shared limit's: a tighter one shows that a large
    // buffer was never asked for.
    std::uint64_t addressSpace{0};
    // For a row at work: a plain file of the same size (or the row's own, when it is plain), whose decode
    // by its format's library is the row's yardstick; for a JPEG, at full size or, with
    // `referenceAtLeast`, scaled down as far as that many pixels a side allow.
    Bytes (*reference)(){nullptr};
    unsigned referenceAtLeast{0};
    // The resident memory the call may add, when not the shared bound's: what its picture needs and a
    // margin.
    std::uint64_t residentGrowth{0};
};

// A row that does legitimate work, held to the decode of `reference` rather than to a second.
Row atWork(Row row, Bytes (*reference)(), unsigned referenceAtLeast = 0) {
    row.reference = reference;
    row.referenceAtLeast = referenceAtLeast;
    return row;
}

// A row whose memory is bounded by its picture's `pixels` (4 bytes each) and a margin of 8 MB.
Row holdingAPictureOf(Row row, std::uint64_t pixels) {
    row.residentGrowth = pixels * 4 + (std::uint64_t(8) << 20);
    return row;
}

// A progressive grey JPEG at work holds its coefficients (2 bytes a pixel), and its picture too (a byte a
// pixel) when decoded whole: bounded by those and a margin of 32 MiB, since the shared bound is a round
// figure they nearly fill.
Row holdingGreyCoefficientsOf(Row row, std::uint64_t pixels, bool whole) {
    row.residentGrowth = pixels * (whole ? 3 : 2) + (std::uint64_t(32) << 20);
    return row;
}

// Rows of more than one table: libjpeg fails after the last row; APP1 padding is skipped unread.
const Row kScanRepeated{"photo JPEG with its scan repeated before its end marker",
                        photoJpegWithItsScanRepeated, "64x64"};
const Row kReservedMarker{"photo JPEG with a reserved marker after its scan data",
                          photoJpegWithAReservedMarker, "64x64"};
const Row kApp1AfterTheScan = holdingAPictureOf(
    {"photo JPEG 64x64, 180 MiB of APP1 after its scan", photoJpegWithApp1PaddingAfterItsScan, "64x64"},
    64 * 64);
const Row kApp1BeforeTheFrame = holdingAPictureOf(
    {"photo JPEG 64x64, 180 MiB of APP1 before its frame", photoJpegWithApp1PaddingBeforeItsFrame, "64x64"},
    64 * 64);

std::string sizeOf(const Image& image) {
    return std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight());
}

std::string call(Entry entry, const Row& row, std::span<const std::uint8_t> data,
                 const std::filesystem::path& file) {
    ImageDecoder::Options options;
    options.requireComplete = row.requireComplete;
    if (entry == Entry::TargetFit || entry == Entry::TargetFill || entry == Entry::FileThumbnail) {
        options.targetPixelSize = Size{kThumbnailSide, kThumbnailSide};
        options.targetFit =
            entry == Entry::TargetFill ? ImageDecoder::TargetFit::Fill : ImageDecoder::TargetFit::Fit;
    }
    if (entry == Entry::GifFrames) {
        auto frames = ImageDecoder::decodeGifFrames(data, options);
        if (!frames)
            return frames.error().code;
        return std::to_string(frames->size()) + " frames " + sizeOf(*frames->front().image);
    }
    auto image = entry == Entry::File || entry == Entry::FileThumbnail
                     ? ImageDecoder::decodeFile(file, options)
                     : ImageDecoder::decode(data, options);
    return image ? sizeOf(**image) : image.error().code;
}

// A small photo of the format `data` sniffs as (a JPEG when it sniffs as none).
Bytes smallPhotoLike(std::span<const std::uint8_t> data) {
    switch (ImageDecoder::sniff(data)) {
    case ImageDecoder::Type::Png:
        return *ImageEncoder::png(*noisePicture(64, 64));
    case ImageDecoder::Type::WebP:
        return *ImageEncoder::webp(*noisePicture(64, 64), 0.9);
    case ImageDecoder::Type::Gif:
        return gif(64, 64, {{0, 0, 64, 64, true}});
    case ImageDecoder::Type::Heic:
        return heicPhoto();
    case ImageDecoder::Type::Avif:
        return avifPhoto();
    default:
        return photoJpeg();
    }
}

// One call of the row's entry point on a small photo of its format, before the measure: what the first
// call in a process sets up (the format library's tables, the row threads, the allocator's first blocks of
// each size) is the process's, not the row's.
void warmUp(Entry entry, const Row& row, std::span<const std::uint8_t> data,
            const std::filesystem::path& file) {
    const Bytes photo = smallPhotoLike(data);
    const std::filesystem::path warmFile = file.string() + ".warm";
    if (entry == Entry::File || entry == Entry::FileThumbnail)
        std::ofstream(warmFile, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    Row plain = row;
    plain.requireComplete = false;
    (void)call(entry, plain, photo, warmFile);
}

// The row's yardstick: its format library's decode of the reference file.
void decodeReference(const Row& row, std::span<const std::uint8_t> file) {
    if (ImageDecoder::sniff(file) == ImageDecoder::Type::Gif) {
        reference::decodeGif(file);
    } else {
        reference::decodeJpeg(file, row.referenceAtLeast);
    }
}

void expectEachWithinBudget(Entry entry, std::initializer_list<Row> rows) {
    const testkit::TemporaryFolder folder;
    const std::filesystem::path file = folder / "picture";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made here once and shared with each child, outside the measure.
        const Bytes reference = row.reference ? row.reference() : Bytes{};
        Bytes data;
        // Built in the child, outside the measure.
        auto prepare = [&] {
            data = row.build();
            if (entry != Entry::File && entry != Entry::FileThumbnail)
                return;
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
            std::filesystem::resize_file(file, data.size() + row.sparseTail);
        };
        auto prepareWarm = [&] {
            prepare();
            warmUp(entry, row, data, file);
        };
        testkit::CallLimits limits;
        if (row.addressSpace)
            limits.addressSpace = row.addressSpace;
        std::function<void()> yardstick;
        if (row.reference)
            yardstick = [&] { decodeReference(row, reference); };
        const testkit::CallCost cost = testkit::measureCallAgainst(
            prepareWarm, yardstick, [&] { return call(entry, row, data, file); }, limits);
        std::printf("[ cost     ] %-58s %s: %s\n", row.name, cost.figures().c_str(), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, row.expected);
        EXPECT_LE(cost.residentGrowth,
                  testkit::memoryBound(row.residentGrowth ? row.residentGrowth : kMaxResidentGrowth));
        // Sanitizer builds do not give comparable CPU figures.
        if (!testkit::callLimitsApply())
            continue;
        if (row.reference) {
            EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu)
                << cost.cpuSeconds << " s against a yardstick of " << cost.yardstickCpuSeconds << " s";
        } else {
            EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
        }
    }
}

TEST(HostileDecode, Decode) {
    expectEachWithinBudget(
        Entry::Decode,
        {
            {"progressive JPEG 8000x8000, 1000 scans", progressiveScans8000Gray, "too-large"},
            {"progressive JPEG header 60000x60000", progressiveHeader60000, "too-large"},
            {"animated WebP, 1x1 frame on a 7999x7999 canvas", animatedWebpOnePixelOn7999, "1x1"},
            {"animated WebP, 1x1 frames at opposite corners of 7999x7999", animatedWebpCornersOf7999, "1x1"},
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1x1"},
            {"GIF, 1x1 frames at corners of 7999x7999, unused data", gifCornersOf7999WithUnusedData, "1x1"},
            {"PNG 7999x7999 with 16 bytes of image data", png7999WithoutData, "undecodable"},
            {"JPEG 7000x5700 cut before its data, complete required", baselineHeader7000x5700, "truncated",
             true},
            {"photo JPEG cut in half, complete required", cutPhotoJpeg, "truncated", true},
            {"photo JPEG cut in half", cutPhotoJpeg, "64x64"},
            {"photo PNG cut in half, complete required", cutPhotoPng, "truncated", true},
            {"GIF cut in its first frame, complete required", gifCutInFirstFrame, "truncated", true},
            {"photo WebP cut in half, complete required", cutPhotoWebp, "truncated", true},
            {"JPEG 7000x5700 whose scan stops at its end marker, complete required",
             baseline7000x5700StoppingAtItsEnd, "truncated", true},
            {"photo JPEG with stray bytes before its end marker, complete required", photoJpegWithStrayBytes,
             "64x64", true},
            kScanRepeated,
            kReservedMarker,
            kApp1AfterTheScan,
            kApp1BeforeTheFrame,
            {"progressive JPEG 64x64, 20000 scans", progressiveScans64x20000, "too-large"},
            atWork({"grey progressive photo 4000x4000, 33 scans", greyPhoto4000With33Scans, "4000x4000"},
                   greyPhoto4000With33Scans),
            holdingGreyCoefficientsOf(atWork({"progressive JPEG 8000x8000 grey, DC runs, 24 scans",
                                              dcRuns8000To24Scans, "8000x8000"},
                                             dcRuns8000To24Scans),
                                      8000 * 8000, true),
            {"progressive JPEG 8000x8000 grey, DC runs, 25 scans", dcRuns8000To25Scans, "too-large"},
            holdingGreyCoefficientsOf(atWork({"progressive JPEG 8000x8000 grey, refinement runs, 10 scans",
                                              refinementRuns8000To10Scans, "8000x8000"},
                                             refinementRuns8000To10Scans),
                                      8000 * 8000, true),
            {"progressive JPEG 8000x8000 grey, refinement runs, 11 scans", refinementRuns8000To11Scans,
             "too-large"},
            {"arithmetic-coded photo JPEG 64x64", arithmeticPhotoJpeg, "undecodable"},
            {"arithmetic-coded progressive JPEG 8000x8000 grey, DC runs, 24 scans",
             arithmeticDcRuns8000To24Scans, "undecodable"},
            {"JPEG with a second frame header", jpegWithSecondFrameHeader, "undecodable"},
            {"JPEG whose scan names component 9", jpegScanNamingComponent9, "undecodable"},
            {"JPEG without a quantisation table", jpegWithoutQuantisationTables, "undecodable"},
            {"JPEG sampled 3x1 and 2x1", jpegSampled3x1And2x1, "undecodable"},
            {"progressive JPEG whose first scan leaves out 14 bits", progressiveJpegLeavingOut14Bits,
             "undecodable"},
            {"JPEG with a reserved marker before its scan", jpegWithReservedMarkerBeforeItsScan,
             "undecodable"},
            {"progressive JPEG without Huffman tables", progressiveJpegWithoutHuffmanTables, "undecodable"},
            {"baseline JPEG without Huffman tables", baselineJpegWithoutHuffmanTables, "64x64"},
            {"photo JPEG with 200 segments before its frame", photoJpegWith200SegmentsBeforeItsFrame,
             "64x64"},
        });
}

TEST(HostileDecode, Heif) {
    makeHeifPhotos();
    const std::initializer_list<Row> rows = {
        {"HEIC photo 64x64", heicPhoto, "64x64"},
        {"AVIF photo 64x64", avifPhoto, "64x64"},
        {"HEIC grid of 2x2 tiles", heifGridOfFourTiles, "128x128"},
        {"HEIF grid declared 60000x60000 over 2x2 tiles", heifGrid60000OverFourTiles, "undecodable"},
        {"HEIF grid of 10000 tiles", heifGridOf10000Tiles, "undecodable"},
        {"HEIF grid 8000x8000 of 2x2 tiles coded 64x64, declared 4000x4000", heifGrid8000OfTilesDeclared4000,
         "undecodable"},
        {"HEIF grid whose tiles' data names another size", heifGridWhoseTilesNameAnotherSize, "undecodable"},
        {"HEIC cut in its data", heicCutInItsData, "undecodable"},
        {"HEIC cut in its data, complete required", heicCutInItsData, "truncated", true},
        {"HEIC cut in its meta box", heicCutInItsMeta, "undecodable"},
        {"HEIC naming itself as its own thumbnail", heicNamingItselfItsThumbnail, "undecodable"},
        {"a .heic that is a JPEG", photoJpeg, "64x64"},
    };
    for (const Entry entry : {Entry::Decode, Entry::File, Entry::TargetFit, Entry::FileThumbnail}) {
        SCOPED_TRACE(int(entry));
        expectEachWithinBudget(entry, rows);
    }
    // Made at a target from the thumbnail where it serves: 600 x 400 fitted to 512 x 512 is 512 x 341,
    // which the thumbnail of 512 x 341 serves as it is, and that of 256 x 170 (half the tile's side) at its
    // own size, to be shown scaled up.
    for (const Entry entry : {Entry::TargetFit, Entry::FileThumbnail})
        expectEachWithinBudget(
            entry, {
                       {"HEIC 600x400, thumbnail 256x170", heicPhoto600x400WithThumbnail256, "256x170"},
                       {"HEIC 600x400, thumbnail 512x341", heicPhoto600x400WithThumbnail512, "512x341"},
                   });
    expectEachWithinBudget(Entry::TargetFill, {
                                                  {"HEIC 600x400, thumbnail 512x341, filling 512x512",
                                                   heicPhoto600x400WithThumbnail512, "600x400"},
                                              });
}

// Scans the pre-count must follow as the decoder does: the 1,000 scans of progressiveScans8000Gray, at
// 8000 x 8000 and at 6000 x 6000, with a TEM marker, a restart marker or a run of fill bytes between the
// first two. The file is refused from its headers, before the coefficients of the picture (128 MB at
// 8000 x 8000, 72 MB at 6000 x 6000) are asked for.
TEST(HostileDecode, ScansAreCountedPastEveryMarkerTheDecoderStepsOver) {
    constexpr std::uint64_t kBeforeTheCoefficients = std::uint64_t(16) << 20;
    expectEachWithinBudget(
        Entry::Decode,
        {
            {"progressive JPEG 8000x8000, 1000 scans, TEM",
             [] {
                 return jpegWithoutData(8000, 8000, 1, true, 1000, true, {0xff, 0x01});
             },
             "too-large", false, 0, kBeforeTheCoefficients},
            {"progressive JPEG 8000x8000, 1000 scans, RST3",
             [] {
                 return jpegWithoutData(8000, 8000, 1, true, 1000, true, {0xff, 0xd3});
             },
             "too-large", false, 0, kBeforeTheCoefficients},
            {"progressive JPEG 8000x8000, 1000 scans, fill bytes",
             [] { return jpegWithoutData(8000, 8000, 1, true, 1000, true, Bytes(1000, 0xff)); }, "too-large",
             false, 0, kBeforeTheCoefficients},
            {"progressive JPEG 6000x6000, 1000 scans, TEM",
             [] {
                 return jpegWithoutData(6000, 6000, 1, true, 1000, true, {0xff, 0x01});
             },
             "too-large", false, 0, kBeforeTheCoefficients},
            {"progressive JPEG 6000x6000, 1000 scans, RST3",
             [] {
                 return jpegWithoutData(6000, 6000, 1, true, 1000, true, {0xff, 0xd3});
             },
             "too-large", false, 0, kBeforeTheCoefficients},
            {"progressive JPEG 6000x6000, 1000 scans, fill bytes",
             [] { return jpegWithoutData(6000, 6000, 1, true, 1000, true, Bytes(1000, 0xff)); }, "too-large",
             false, 0, kBeforeTheCoefficients},
        });
}

TEST(HostileDecode, TargetFit) {
    expectEachWithinBudget(
        Entry::TargetFit,
        {
            {"progressive JPEG 8000x8000, 1000 scans", progressiveScans8000Gray, "too-large"},
            {"progressive JPEG 12000x12000 colour, 1000 scans", progressiveScans12000Colour, "too-large"},
            {"progressive JPEG 8000x8000 colour, 10 scans", progressive8000Colour, "too-large"},
            {"progressive JPEG header 12000x12000", progressiveHeader12000, "too-large"},
            atWork({"grey progressive photo 4000x4000, 33 scans", greyPhoto4000With33Scans, "512x512"},
                   greyPhoto4000With33Scans),
            holdingGreyCoefficientsOf(
                atWork({"progressive JPEG 8000x8000 grey, DC runs, 24 scans", dcRuns8000To24Scans, "512x512"},
                       dcRuns8000To24Scans, unsigned(kThumbnailSide)),
                8000 * 8000, false),
            holdingGreyCoefficientsOf(atWork({"progressive JPEG 8000x8000 grey, refinement runs, 10 scans",
                                              refinementRuns8000To10Scans, "512x512"},
                                             refinementRuns8000To10Scans, unsigned(kThumbnailSide)),
                                      8000 * 8000, false),
            {"progressive JPEG header 60000x60000", progressiveHeader60000, "too-large"},
            {"baseline JPEG header 60000x60000", baselineHeader60000, "too-large"},
            atWork({"baseline JPEG 16000x16000 colour", baseline16000Colour, "512x512"}, baseline16000Colour,
                   unsigned(kThumbnailSide)),
            {"baseline JPEG 16001x16000 colour", baseline16001x16000Colour, "too-large"},
            {"arithmetic-coded JPEG 16000x16000 colour", arithmetic16000Colour, "undecodable"},
            {"arithmetic-coded progressive JPEG 8000x8000 grey, DC runs, 24 scans",
             arithmeticDcRuns8000To24Scans, "undecodable"},
            {"animated WebP, 1x1 frame on a 7999x7999 canvas", animatedWebpOnePixelOn7999, "1x1"},
            {"animated WebP, 1x1 frames at opposite corners of 7999x7999", animatedWebpCornersOf7999, "1x1"},
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1x1"},
            {"GIF, 1x1 frames at corners of 7999x7999, unused data", gifCornersOf7999WithUnusedData, "1x1"},
            {"GIF interlaced, 1x1 frames at corners of 7999x7999, unused data",
             interlacedGifCornersOf7999WithUnusedData, "1x1"},
            {"PNG 7999x7999 with 16 bytes of image data", png7999WithoutData, "undecodable"},
            kScanRepeated,
            kReservedMarker,
            kApp1AfterTheScan,
            kApp1BeforeTheFrame,
        });
}

TEST(HostileDecode, TargetFill) {
    expectEachWithinBudget(Entry::TargetFill,
                           {
                               {"GIF 65535x976", gif65535x976, "too-large"},
                               atWork({"GIF 65535x488", gif65535x488, "2048x15"}, gif65535x488),
                               {"PNG 4000x40", photoPng4000x40, "2048x20"},
                               {"baseline JPEG header 60000x60000", baselineHeader60000, "too-large"},
                           });
}

// Data after a JPEG's end marker is never read: a tight address space shows no buffer of it was made.
constexpr std::uint64_t k190MB = 190'000'000;
constexpr std::uint64_t kLessThanTheTrailer = std::uint64_t(64) << 20;

TEST(HostileDecode, DecodeFile) {
    expectEachWithinBudget(
        Entry::File,
        {
            // Only the JPEG data counts against the largest file a decode reads.
            {"JPEG 64x64 followed by 1 GiB", photoJpeg, "64x64", false, std::uint64_t(1) << 30,
             kLessThanTheTrailer},
            {"JPEG 64x64", photoJpeg, "64x64"},
            {"JPEG 64x64 followed by 190 MB", photoJpeg, "64x64", false, k190MB, kLessThanTheTrailer},
            {"JPEG 64x64 followed by 190 MB, complete required", photoJpeg, "64x64", true, k190MB,
             kLessThanTheTrailer},
            {"JPEG 64x64 declaring a video of 200 MB", photoJpegDeclaring200MBVideo, "64x64", false, k200MB,
             kLessThanTheTrailer},
            {"JPEG 64x64 declaring a video of 200 MB, complete required", photoJpegDeclaring200MBVideo,
             "64x64", true, k200MB, kLessThanTheTrailer},
            kReservedMarker,
            kApp1AfterTheScan,
        });
}

TEST(HostileDecode, FileThumbnail) {
    expectEachWithinBudget(
        Entry::FileThumbnail,
        {
            {"JPEG 64x64 followed by 190 MB", photoJpeg, "64x64", false, k190MB, kLessThanTheTrailer},
            {"JPEG 64x64 declaring a video of 200 MB", photoJpegDeclaring200MBVideo, "64x64", false, k200MB,
             kLessThanTheTrailer},
            kApp1AfterTheScan,
            kApp1BeforeTheFrame,
        });
}

TEST(HostileDecode, GifFrames) {
    expectEachWithinBudget(
        Entry::GifFrames,
        {
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1 frames 1x1"},

            {"GIF cut in its second frame, complete required", gifCutInSecondFrame, "truncated", true},
            {"GIF cut in its second frame", gifCutInSecondFrame, "1 frames 64x64"},
        });
}

} // namespace
