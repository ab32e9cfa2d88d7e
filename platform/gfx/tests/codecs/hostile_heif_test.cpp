// Hostile HEIF files, each built here at run time from photos heif-enc codes: whatever the boxes and the
// coded data say, a file is refused before the photo library lists it, or it is listed and decodes right, at
// full size and as the library's 512 × 512 tile. Each row makes the three calls the app makes (the library's
// probe, then decodeFile at full size and at the tile's size) in a child of its own (testkit::measureCall),
// so the worker's CPU is counted with the app's: a refused or small row costs at most 2 s of CPU in all. A
// file that is refused is never given a picture in the app's process: its three calls together hold the
// resident memory to a few MiB where its declared picture would take hundreds.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/CallCost.h>
#include <testkit/HeifFiles.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include "HeifContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace gfx;
namespace heif = testkit::heif;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A refused or small row costs hundredths of a second, the worker's start included.
constexpr double kMaxCpuSeconds = 2.0;
// A refused row's three calls: no picture (the smallest declared here, 8000 × 8000, would take 244 MiB).
constexpr std::uint64_t kRefusedGrowth = std::uint64_t(16) << 20;
// A listed row holds its pictures (at most 1280 × 960 here, 4.7 MiB) and a margin.
constexpr std::uint64_t kListedGrowth = std::uint64_t(64) << 20;
// The library asks its tiles at this size.
constexpr double kTileSide = 512;

// A smooth picture (cheap to code and decode), opaque.
std::shared_ptr<Image> picture(int width, int height) {
    Bytes pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = std::uint8_t((x + y) * 127 / (width + height));
            p[3] = 255;
        }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// The photos the rows start from, coded once in the test's process, before any child is forked.
const heif::File& heic64() {
    static const heif::File file = heif::parts(heif::encoded(*picture(64, 64)));
    return file;
}
const heif::File& avif64() {
    static const heif::File file = heif::parts(heif::encoded(*picture(64, 64), {true}));
    return file;
}
// 600 × 400 with heif-enc's thumbnail of 512 × 341.
const heif::File& heic600WithThumbnail512() {
    static const heif::File file = heif::parts(heif::encoded(*picture(600, 400), {false, 512}));
    return file;
}
const heif::File& avif600WithThumbnail512() {
    static const heif::File file = heif::parts(heif::encoded(*picture(600, 400), {true, 512}));
    return file;
}
// A phone's photo as phones write it, smaller: a thumbnail of a quarter of its side.
const heif::File& heic1280WithThumbnail320() {
    static const heif::File file = heif::parts(heif::encoded(*picture(1280, 960), {false, 320}));
    return file;
}
const heif::File& heic64x48() {
    static const heif::File file = heif::parts(heif::encoded(*picture(64, 48)));
    return file;
}
const heif::File& heic128x96() {
    static const heif::File file = heif::parts(heif::encoded(*picture(128, 96)));
    return file;
}

bool isBox(const Bytes& box, const char* type) {
    return box.size() >= 8 && std::memcmp(box.data() + 4, type, 4) == 0;
}

Bytes& propertyOf(heif::Item& item, const char* type) {
    for (auto& property : item.properties)
        if (isBox(property, type))
            return property;
    throw std::runtime_error(std::string("no ") + type + " property");
}

void replaceProperty(heif::Item& item, const char* type, const Bytes& with) {
    propertyOf(item, type) = with;
}

heif::Item& primaryOf(heif::File& file) {
    return file.item(file.primary);
}

heif::Item& thumbnailOf(heif::File& file) {
    return file.item(file.thumbnailOf(file.primary));
}

// A photo with an EXIF item describing `described` (the primary when 0), last in the file's data.
heif::File withExif(heif::File file, std::uint32_t id, std::uint32_t described = 0) {
    heif::Item exif;
    exif.id = id;
    exif.type = "Exif";
    exif.data = {0, 0, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    file.items.push_back(exif);
    file.references.push_back({"cdsc", id, {described ? described : file.primary}});
    return file;
}

// Where the iloc entry of item `id` lies in a file `heif::written` wrote (version 1, 4-byte offsets and
// lengths, one extent an item): its offset field.
std::size_t ilocOffsetField(const Bytes& file, std::uint32_t id) {
    const std::string type = "iloc";
    const auto at = std::search(file.begin(), file.end(), type.begin(), type.end()) - file.begin();
    std::size_t entry = std::size_t(at) + 4 + 4 + 2 + 2;
    const std::size_t count = std::size_t(file[entry - 2]) << 8 | file[entry - 1];
    for (std::size_t i = 0; i < count; ++i, entry += 16)
        if ((std::uint32_t(file[entry]) << 8 | file[entry + 1]) == id)
            return entry + 8;
    throw std::runtime_error("no iloc entry of item " + std::to_string(id));
}

void putAt(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

std::size_t boxAt(const Bytes& file, const char* type) {
    const auto at = std::search(file.begin(), file.end(), type, type + 4) - file.begin();
    return std::size_t(at) - 4;
}

// A meta holding `items` items of no data and `boxes` after them: the fuzzer's reproducers.
Bytes metaOfBoxes(const std::vector<Bytes>& boxes, std::uint32_t items) {
    Bytes iinf;
    heif::put(iinf, items, 2);
    for (std::uint32_t id = 1; id <= items; ++id) {
        Bytes infe;
        heif::put(infe, id, 2);
        heif::put(infe, 0, 2);
        heif::putType(infe, "hvc1");
        infe.push_back(0);
        heif::append(iinf, heif::fullBox("infe", 2, 0, infe));
    }
    Bytes hdlr(4, 0);
    heif::putType(hdlr, "pict");
    hdlr.resize(hdlr.size() + 13, 0);
    Bytes pitm;
    heif::put(pitm, 1, 2);
    Bytes meta = heif::fullBox("hdlr", 0, 0, hdlr);
    heif::append(meta, heif::fullBox("pitm", 0, 0, pitm));
    heif::append(meta, heif::fullBox("iinf", 0, 0, iinf));
    for (const auto& box : boxes)
        heif::append(meta, box);
    Bytes ftyp;
    heif::putType(ftyp, "heic");
    heif::put(ftyp, 0, 4);
    heif::putType(ftyp, "mif1");
    heif::putType(ftyp, "heic");
    Bytes file = heif::box("ftyp", ftyp);
    heif::append(file, heif::fullBox("meta", 0, 0, meta));
    return file;
}

// An iloc whose offsets, lengths, base offsets and indices are 0 bytes wide: each of its `items` declares
// `extents` extents that take no bytes.
Bytes zeroWidthIloc(std::uint32_t items, std::uint16_t extents) {
    Bytes body{0, 0};
    heif::put(body, items, 2);
    for (std::uint32_t id = 1; id <= items; ++id) {
        heif::put(body, id, 2);
        heif::put(body, 0, 2);
        heif::put(body, extents, 2);
    }
    return heif::fullBox("iloc", 0, 0, body);
}

// `depth` ipco boxes, each the only child of the one around it, written at once (not box by box, which
// would copy the inner ones `depth` times).
Bytes nestedBoxes(std::size_t depth) {
    Bytes out;
    out.reserve(depth * 8);
    for (std::size_t level = 0; level < depth; ++level) {
        heif::put(out, (depth - level) * 8, 4);
        heif::putType(out, "ipco");
    }
    return out;
}

// The NAL unit array of `type` in an hvcC property box: where its first unit's bytes start, and their
// count.
std::pair<std::size_t, std::size_t> hvcCUnit(const Bytes& hvcC, int type) {
    std::size_t at = 8 + 23;
    const int arrays = hvcC[8 + 22];
    for (int a = 0; a < arrays; ++a) {
        const int arrayType = hvcC[at] & 0x3f;
        const int count = hvcC[at + 1] << 8 | hvcC[at + 2];
        at += 3;
        for (int n = 0; n < count; ++n) {
            const std::size_t length = std::size_t(hvcC[at]) << 8 | hvcC[at + 1];
            if (arrayType == type)
                return {at + 2, length};
            at += 2 + length;
        }
    }
    throw std::runtime_error("no NAL unit of type " + std::to_string(type));
}

// The rows' files --------------------------------------------------------------------------------------

Bytes heicPhoto() {
    return heif::written(heic64());
}

Bytes avifPhoto() {
    return heif::written(avif64());
}

Bytes zeroWidthIlocOver4000Items() {
    return metaOfBoxes({zeroWidthIloc(4000, 65535)}, 1);
}

Bytes tenIlocBoxesOf16384Items() {
    return metaOfBoxes(std::vector<Bytes>(10, zeroWidthIloc(16384, 65535)), 1);
}

Bytes photoWith16000Items() {
    heif::File file = heic64();
    for (std::uint32_t id = 2; id <= 16000; ++id) {
        heif::Item item;
        item.id = id;
        item.type = "mime";
        item.data = {0};
        file.items.push_back(item);
    }
    return heif::written(file);
}

Bytes thumbnailDeclared40000Wide() {
    heif::File file = heic600WithThumbnail512();
    replaceProperty(thumbnailOf(file), "ispe", heif::ispe(40000, 30));
    return heif::written(file);
}

Bytes turnedTwice() {
    heif::File file = heic64();
    primaryOf(file).properties.push_back(heif::irot(1));
    primaryOf(file).properties.push_back(heif::irot(3));
    return heif::written(file);
}

Bytes thumbnailOfItself() {
    heif::File file = heic600WithThumbnail512();
    const std::uint32_t thumbnail = file.thumbnailOf(file.primary);
    file.references.push_back({"thmb", thumbnail, {thumbnail}});
    return heif::written(file);
}

Bytes twoThumbnailsOfEachOther() {
    heif::File file = heic600WithThumbnail512();
    heif::Item second = thumbnailOf(file);
    second.id = 90;
    const std::uint32_t first = file.thumbnailOf(file.primary);
    file.items.push_back(second);
    file.references.push_back({"thmb", 90, {first}});
    file.references.push_back({"thmb", first, {90}});
    return heif::written(file);
}

Bytes alphaOfItself() {
    heif::File file = heic64();
    heif::Item alpha = primaryOf(file);
    alpha.id = 2;
    Bytes type{0, 0, 0, 0};
    for (const char c : std::string("urn:mpeg:hevc:2015:auxid:1"))
        type.push_back(std::uint8_t(c));
    type.push_back(0);
    alpha.properties.push_back(heif::box("auxC", type));
    file.items.push_back(alpha);
    file.references.push_back({"auxl", 2, {2}});
    return heif::written(file);
}

Bytes exifDescribingItself() {
    return heif::written(withExif(heic64(), 5, 5));
}

Bytes exifItemsDescribingEachOther() {
    heif::File file = withExif(withExif(heic64(), 5, 6), 6, 5);
    return heif::written(file);
}

Bytes exifPastTheEnd() {
    Bytes file = heif::written(withExif(heic64(), 5));
    putAt(file, ilocOffsetField(file, 5) + 4, 1 << 20);
    return file;
}

Bytes boxesNested100000Deep() {
    heif::File file = heic64();
    primaryOf(file).properties.push_back(nestedBoxes(100000));
    return heif::written(file);
}

Bytes metaOfSizeZero() {
    Bytes file = heicPhoto();
    putAt(file, boxAt(file, "meta"), 0);
    return file;
}

Bytes dataCoveringTheMeta() {
    Bytes file = heicPhoto();
    putAt(file, ilocOffsetField(file, heic64().primary), std::uint32_t(boxAt(file, "meta")));
    return file;
}

Bytes avifDeclared(std::uint32_t width, std::uint32_t height) {
    heif::File file = avif64();
    replaceProperty(primaryOf(file), "ispe", heif::ispe(width, height));
    return heif::written(file);
}

Bytes avifGridOf2000PxTilesCoded64() {
    return heif::written(heif::grid(avif64(), 2, 2, 4000, 4000, 2000, 2000));
}

Bytes hvcCOfThreeLengthBytes() {
    heif::File file = heic64();
    Bytes& hvcC = propertyOf(primaryOf(file), "hvcC");
    hvcC[8 + 21] = std::uint8_t((hvcC[8 + 21] & ~3) | 2);
    return heif::written(file);
}

Bytes hevcDataOfZeros() {
    heif::File file = heic64();
    auto& data = primaryOf(file).data;
    std::fill(data.begin(), data.end(), 0);
    return heif::written(file);
}

Bytes hevcDataOfJunk() {
    heif::File file = heic64();
    auto& data = primaryOf(file).data;
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(0xa5 ^ (i * 131));
    return heif::written(file);
}

Bytes junkPictureParameterSet() {
    heif::File file = heic64();
    Bytes& hvcC = propertyOf(primaryOf(file), "hvcC");
    const auto [at, length] = hvcCUnit(hvcC, 34);
    std::fill(hvcC.begin() + std::ptrdiff_t(at + 2), hvcC.begin() + std::ptrdiff_t(at + length), 0);
    return heif::written(file);
}

Bytes junkAv1Configuration() {
    heif::File file = avif64();
    Bytes& av1C = propertyOf(primaryOf(file), "av1C");
    std::fill(av1C.begin() + 8, av1C.end(), 0xff);
    return heif::written(file);
}

// The thumbnail's data after its first NAL unit's header is junk: it starts as HEVC does, and libheif's
// decoder refuses it.
Bytes thumbnailOfJunkData() {
    heif::File file = heic600WithThumbnail512();
    auto& data = thumbnailOf(file).data;
    for (std::size_t i = 6; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 131);
    return heif::written(file);
}

Bytes avifThumbnailDeclared1600() {
    heif::File file = avif600WithThumbnail512();
    replaceProperty(thumbnailOf(file), "ispe", heif::ispe(1600, 1066));
    return heif::written(file);
}

// A 64 × 48 photo whose thumbnail, 128 × 96, is larger than it.
Bytes thumbnailLargerThanItsPicture() {
    heif::File file = heic64x48();
    heif::File larger = heic128x96();
    heif::Item thumbnail = primaryOf(larger);
    thumbnail.id = 7;
    file.items.push_back(thumbnail);
    file.references.push_back({"thmb", 7, {file.primary}});
    return heif::written(file);
}

Bytes phonePhotoWithThumbnail() {
    return heif::written(heic1280WithThumbnail320());
}

// The calls ---------------------------------------------------------------------------------------------

std::string decoded(const std::filesystem::path& path, bool tile) {
    ImageDecoder::Options options;
    if (tile)
        options.targetPixelSize = Size{kTileSide, kTileSide};
    auto image = ImageDecoder::decodeFile(path, options);
    if (!image)
        return "refused";
    return std::to_string((*image)->pixelWidth()) + "x" + std::to_string((*image)->pixelHeight());
}

// "refused", or "listed W×H" with the full decode's size and the tile's.
std::string callsOf(const std::filesystem::path& path) {
    const auto probe = ImageDecoder::probeFile(path);
    const std::string full = decoded(path, false), tile = decoded(path, true);
    if (!probe)
        return "refused; " + full + "; " + tile;
    return "listed " + std::to_string(int(probe->pixelSize.width)) + "x" +
           std::to_string(int(probe->pixelSize.height)) + "; " + full + "; " + tile;
}

struct Row {
    const char* name;
    Bytes (*build)();
    const char* expected;
};

constexpr const char* kRefused = "refused; refused; refused";

void expectEachWithinBudget(std::initializer_list<Row> rows) {
    // Coded before any child is forked.
    for (const heif::File* file :
         {&heic64(), &avif64(), &heic600WithThumbnail512(), &avif600WithThumbnail512(),
          &heic1280WithThumbnail320(), &heic64x48(), &heic128x96()})
        ASSERT_FALSE(file->items.empty()) << "heif-enc (Debian's libheif-examples) is needed";
    const testkit::TemporaryFolder folder;
    const auto path = folder / "photo.heic";
    const auto warm = folder / "warm.heic";
    {
        const Bytes photo = heicPhoto();
        std::ofstream(warm, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto prepare = [&] {
            const Bytes data = row.build();
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
            // The worker started and libheif set up, as in a running app.
            (void)decoded(warm, false);
        };
        const testkit::CallCost cost = testkit::measureCall(prepare, [&] { return callsOf(path); });
        std::printf("[ cost     ] %-58s %s: %s\n", row.name, cost.figures().c_str(), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, row.expected);
        const bool refused = cost.answer.rfind("refused", 0) == 0;
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(refused ? kRefusedGrowth : kListedGrowth));
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
        }
    }
}

TEST(HostileHeif, TheReadersWorkFollowsItsBytes) {
    expectEachWithinBudget({
        {"HEIC photo 64x64", heicPhoto, "listed 64x64; 64x64; 64x64"},
        {"iloc of 0-byte fields, 4000 items of 65535 extents", zeroWidthIlocOver4000Items, kRefused},
        {"ten iloc boxes of 16384 items each", tenIlocBoxesOf16384Items, kRefused},
        {"16000 items", photoWith16000Items, kRefused},
        {"boxes nested 100000 deep", boxesNested100000Deep, kRefused},
    });
}

TEST(HostileHeif, WhatLibheifRefusesIsNotListed) {
    expectEachWithinBudget({
        {"thumbnail declared 40000x30", thumbnailDeclared40000Wide, kRefused},
        {"two irot on the primary", turnedTwice, kRefused},
        {"thumbnail of itself", thumbnailOfItself, kRefused},
        {"two thumbnails of each other", twoThumbnailsOfEachOther, kRefused},
        {"alpha plane of itself", alphaOfItself, kRefused},
        {"EXIF describing itself", exifDescribingItself, kRefused},
        {"two EXIF items describing each other", exifItemsDescribingEachOther, kRefused},
        {"EXIF extent past the file's end", exifPastTheEnd, kRefused},
        {"meta box of size 0", metaOfSizeZero, kRefused},
        {"iloc extent covering the meta box", dataCoveringTheMeta, kRefused},
    });
}

TEST(HostileHeif, TheCodedSizeIsTheDeclaredOne) {
    expectEachWithinBudget({
        {"AVIF photo 64x64", avifPhoto, "listed 64x64; 64x64; 64x64"},
        {"AVIF coded 64x64, declared 1x100000", [] { return avifDeclared(1, 100000); }, kRefused},
        {"AVIF coded 64x64, declared 32x32", [] { return avifDeclared(32, 32); }, kRefused},
        {"AVIF coded 64x64, declared 8000x8000", [] { return avifDeclared(8000, 8000); }, kRefused},
        {"AVIF coded 64x64, declared 8000x6000", [] { return avifDeclared(8000, 6000); }, kRefused},
        {"AVIF grid 4000x4000 of tiles coded 64, declared 2000", avifGridOf2000PxTilesCoded64, kRefused},
        {"hvcC of 3 length bytes", hvcCOfThreeLengthBytes, kRefused},
        {"HEVC data of zeros", hevcDataOfZeros, kRefused},
        {"HEVC data of junk", hevcDataOfJunk, kRefused},
        {"hvcC with a junk picture parameter set", junkPictureParameterSet, kRefused},
        {"junk av1C", junkAv1Configuration, kRefused},
    });
}

TEST(HostileHeif, ThumbnailsServeTilesAsAPhonesGalleryTakesThem) {
    expectEachWithinBudget({
        // 600 x 400 fitted to the tile is 512 x 341: the thumbnail's size, which fails and is replaced.
        {"HEIC 600x400, thumbnail 512x341 of junk data", thumbnailOfJunkData,
         "listed 600x400; 600x400; 512x341"},
        {"AVIF 600x400, thumbnail declared 1600x1066", avifThumbnailDeclared1600,
         "listed 600x400; 600x400; 512x341"},
        {"HEIC 64x48, thumbnail 128x96", thumbnailLargerThanItsPicture, "listed 64x48; 64x48; 64x48"},
        // A tile of 512 x 384 from the thumbnail of 320 x 240, which the cell shows scaled up.
        {"HEIC 1280x960, thumbnail 320x240", phonePhotoWithThumbnail, "listed 1280x960; 1280x960; 320x240"},
    });
}

// Which picture serves a size asked: the thumbnail as large, up to 4 times its pixels; one of at least half
// its sides, scaled up; never one larger than the picture.
TEST(HostileHeif, TheThumbnailServesWhereItIsHalfTheSideAskedOrUpToFourTimesThePixels) {
    const heif::File& source = heic1280WithThumbnail320();
    const Bytes file = heif::written(source);
    const auto container = codec::HeifContainer::read(file, 64'000'000, nullptr);
    ASSERT_TRUE(container);
    const std::uint32_t thumbnail = source.thumbnailOf(source.primary);
    ASSERT_EQ(container->thumbnails().size(), 1u);
    struct Case {
        std::uint32_t width, height;
        // The tile's side (0: none, half the sides asked then).
        std::uint32_t tileSide;
        bool fromThumbnail;
    };
    for (const Case& c : {Case{320, 240, 0, true}, Case{160, 120, 0, true}, Case{150, 112, 0, false},
                          Case{640, 480, 0, true}, Case{641, 481, 0, false}, Case{100, 75, 0, false},
                          Case{512, 384, 0, true}, Case{1280, 960, 0, false}, Case{0, 0, 0, false},
                          // A 512 x 512 tile fitted, and filled (683 x 512): the thumbnail's 320 is half
                          // of it and more.
                          Case{512, 384, 512, true}, Case{683, 512, 512, true}, Case{683, 512, 641, false},
                          Case{150, 112, 160, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                     std::to_string(c.tileSide));
        EXPECT_EQ(container->itemFor(c.width, c.height, c.tileSide),
                  c.fromThumbnail ? thumbnail : source.primary);
    }
    const auto larger = codec::HeifContainer::read(thumbnailLargerThanItsPicture(), 64'000'000, nullptr);
    ASSERT_TRUE(larger);
    EXPECT_TRUE(larger->thumbnails().empty());
}

} // namespace
