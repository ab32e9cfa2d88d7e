// Progressive JPEGs as encoders write them, up to the pixel limit: each decodes as libjpeg itself decodes
// it, full and at a thumbnail's size, at a cost held to libjpeg's own decode of the same file in the same
// child; scan counts no encoder writes are refused before any work, cheaply. And a JPEG read from its file
// is read as libjpeg asks for it: what stands before its end marker is never held whole.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/CallCost.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include "support/ProgressivePhotos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::hostile;

namespace {

// Thumbnails in the app are asked at this size.
constexpr double kThumbnailSide = 512;
// A row at work costs about one yardstick (libjpeg's decode of the same file) on a quiet machine; one that
// costs ten times what it should is far past this.
constexpr double kMaxRelativeCpu = 3.0;
// Beyond the picture and the coefficients a row must hold: libjpeg's tables and buffers, the allocator.
constexpr std::uint64_t kMemoryMargin = std::uint64_t(32) << 20;
// A refused row costs hundredths of a second and a few megabytes.
constexpr double kMaxRefusedCpuSeconds = 1.0;
constexpr std::uint64_t kMaxRefusedGrowth = std::uint64_t(16) << 20;

// The budget as ImageDecoder.h states it, and what a scan over every block of a grey 8000 × 8000 picture
// (10^6 blocks) costs of it.
constexpr std::uint64_t kBudget = std::uint64_t(1200) << 20;
constexpr std::uint64_t kBlocks8000 = 1'000'000;
int mostScansOf8000(std::uint64_t perBlock) {
    const std::uint64_t fixed = kBlocks8000 * 256 + kBlocks8000 * 41 + 131072;
    return 1 + int((kBudget - fixed) / (kBlocks8000 * perBlock + 131072));
}
const int kMostDcScans = mostScansOf8000(41);
const int kMostRefinementScans = mostScansOf8000(103);

struct Photo {
    const char* name;
    int width;
    int height;
    int components;
    Progression progression;
};

const Photo kPhotos[] = {
    {"30 MP colour, libjpeg's progression", 6708, 4472, 3, Progression::Standard},
    {"30 MP grey, libjpeg's progression", 6708, 4472, 1, Progression::Standard},
    {"48 MP colour, libjpeg's progression", 8000, 6000, 3, Progression::Standard},
    {"48 MP grey, libjpeg's progression", 8000, 6000, 1, Progression::Standard},
    {"64 MP colour, libjpeg's progression", 8000, 8000, 3, Progression::Standard},
    {"64 MP grey, libjpeg's progression", 8000, 8000, 1, Progression::Standard},
    {"64 MP colour, every component refined", 8000, 8000, 3, Progression::EveryComponentRefined},
    {"64 MP grey, spectral bands", 8000, 8000, 1, Progression::SpectralBands},
};

// Each photo's file, made once for the program (the 64 MP ones take seconds to encode).
const Bytes& fileOf(const Photo& photo) {
    static std::map<const Photo*, Bytes> files;
    auto found = files.find(&photo);
    if (found == files.end())
        found = files
                    .emplace(&photo,
                             progressivePhoto(photo.width, photo.height, photo.components, photo.progression))
                    .first;
    return found->second;
}

std::string sizeOf(const Image& image) {
    return std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight());
}

// Where `image` differs from libjpeg's picture, or empty: the same size and the same bytes (libjpeg gives
// opaque BGRA for colour, as the decoder does, and grey as grey).
std::string differenceFrom(const Image& image, const LibjpegPicture& reference) {
    if (image.pixelWidth() != reference.width || image.pixelHeight() != reference.height)
        return "size " + sizeOf(image) + " against " + std::to_string(reference.width) + "x" +
               std::to_string(reference.height);
    const std::size_t rowBytes = std::size_t(reference.width) * std::size_t(reference.components);
    const int bytesPerPixel = image.format() == Image::Format::Gray8 ? 1 : 4;
    if (bytesPerPixel != reference.components)
        return "format";
    for (int y = 0; y < reference.height; ++y)
        if (std::memcmp(image.row(y), reference.samples.data() + rowBytes * std::size_t(y), rowBytes) != 0)
            return "row " + std::to_string(y);
    return {};
}

// libjpeg's own picture at 1/8 scale brought to the thumbnail's size as any picture is: through a
// lossless PNG of it decoded at that size.
std::shared_ptr<Image> referenceThumbnail(const Bytes& jpeg) {
    const LibjpegPicture scaled = libjpegDecode(jpeg, 1);
    const auto format = scaled.components == 1 ? Image::Format::Gray8 : Image::Format::BGRA8Premultiplied;
    const auto image = Image::fromBuffer(format, scaled.width, scaled.height, Bytes(scaled.samples), true);
    const auto png = ImageEncoder::png(*image);
    ImageDecoder::Options options;
    options.targetPixelSize = Size{kThumbnailSide, kThumbnailSide};
    auto thumbnail = ImageDecoder::decode(*png, options);
    return thumbnail ? *thumbnail : nullptr;
}

TEST(JpegProgressive, PhotosAsEncodersWriteThemDecodeAsLibjpegDoes) {
    const testkit::TemporaryFolder folder;
    for (const Photo& photo : kPhotos) {
        SCOPED_TRACE(photo.name);
        const Bytes& jpeg = fileOf(photo);
        const std::filesystem::path path = folder / "photo.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));

        // Full size from memory, then a thumbnail from the file, as the photo library asks for them.
        const auto full = ImageDecoder::decode(jpeg);
        ASSERT_TRUE(full) << full.error().message;
        EXPECT_EQ(differenceFrom(**full, libjpegDecode(jpeg)), "");
        ImageDecoder::Options thumbnailOptions;
        thumbnailOptions.targetPixelSize = Size{kThumbnailSide, kThumbnailSide};
        const auto thumbnail = ImageDecoder::decodeFile(path, thumbnailOptions);
        ASSERT_TRUE(thumbnail) << thumbnail.error().message;
        const auto reference = referenceThumbnail(jpeg);
        ASSERT_TRUE(reference);
        ASSERT_EQ(sizeOf(**thumbnail), sizeOf(*reference));
        const auto ours = (*thumbnail)->converted(Image::Format::BGRA8Premultiplied);
        const auto theirs = reference->converted(Image::Format::BGRA8Premultiplied);
        bool same = true;
        for (int y = 0; y < ours->pixelHeight() && same; ++y)
            same = std::memcmp(ours->row(y), theirs->row(y), std::size_t(ours->pixelWidth()) * 4) == 0;
        EXPECT_TRUE(same);
        // The probe lists it with its size.
        const auto probe = ImageDecoder::probeFile(path);
        ASSERT_TRUE(probe) << probe.error().message;
        EXPECT_EQ(probe->pixelSize, (Size{double(photo.width), double(photo.height)}));
    }
}

// Work of the costliest kinds at the top of the budget is admitted and held to libjpeg's decode of the same
// file; one scan more, and the scan counts no encoder writes, are refused from their headers.
struct CostRow {
    const char* name;
    std::function<Bytes()> build;
    const char* expected;
    bool thumbnail{false};
};

TEST(JpegProgressive, CostsAreHeldToLibjpegsOwnDecode) {
    std::vector<CostRow> rows;
    // The photos first, each expected at its own size. They only bound a decode's cost, so they run where
    // CPU time is compared; under a sanitizer, PhotosAsEncodersWriteThemDecodeAsLibjpegDoes makes the same
    // decode of each of the same files and checks every pixel.
    const std::size_t photoRows = testkit::callLimitsApply() ? std::size(kPhotos) : 0;
    for (std::size_t i = 0; i < photoRows; ++i)
        rows.push_back({kPhotos[i].name, [&photo = kPhotos[i]] { return fileOf(photo); }, ""});
    const std::vector<CostRow> more = {
        {"grey 8000x8000, DC runs at the top of the budget",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Dc, kMostDcScans - 1); }, "8000x8000"},
        {"grey 8000x8000, refinement runs at the top of the budget",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Refinement, kMostRefinementScans - 1); }, "8000x8000"},
        {"grey 8000x8000, refinement runs at the top of the budget, thumbnail",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Refinement, kMostRefinementScans - 1); }, "512x512",
         true},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CostRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const Bytes data = row.build();
        const Photo* photo = i < photoRows ? &kPhotos[i] : nullptr;
        const std::string expected =
            photo ? std::to_string(photo->width) + "x" + std::to_string(photo->height) : row.expected;
        ImageDecoder::Options options;
        if (row.thumbnail)
            options.targetPixelSize = Size{kThumbnailSide, kThumbnailSide};
        const testkit::CallCost cost =
            testkit::measureCallAgainst([] {}, [&] { libjpegDecode(data, row.thumbnail ? 1 : 8); },
                                        [&] {
                                            auto image = ImageDecoder::decode(data, options);
                                            return image ? sizeOf(**image) : image.error().code;
                                        });
        std::printf("[ cost     ] %-64s %s: %s\n", row.name, cost.figures().c_str(), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, expected);
        // The picture and its coefficients (2 bytes a sample of the stored picture: 1.5 samples a pixel for
        // 4:2:0 colour, 1 for grey).
        const int width = photo ? photo->width : 8000, height = photo ? photo->height : 8000;
        const bool colour = photo && photo->components == 3;
        const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
        const std::uint64_t picture = row.thumbnail ? 0 : pixels * (colour ? 4 : 1);
        const std::uint64_t coefficients = pixels * (colour ? 3 : 2);
        const std::uint64_t held = picture + coefficients;
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(held + kMemoryMargin));
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu);
        }
    }
}

TEST(JpegProgressive, ScanCountsNoEncoderWritesAreRefusedCheaply) {
    const std::vector<CostRow> rows = {
        {"grey 64x64, 20,000 scans", [] { return jpegWithoutData(64, 64, 1, true, 20000, true); },
         "too-large"},
        {"grey 8000x8000, 1,000 scans", [] { return jpegWithoutData(8000, 8000, 1, true, 1000, true); },
         "too-large"},
        {"grey 8000x8000, 1,000 scans, thumbnail",
         [] { return jpegWithoutData(8000, 8000, 1, true, 1000, true); }, "too-large", true},
        {"grey 8000x8000, DC runs, one scan past the budget",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Dc, kMostDcScans); }, "too-large"},
        {"grey 8000x8000, refinement runs, one scan past the budget",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Refinement, kMostRefinementScans); }, "too-large"},
        {"grey 8000x8000, refinement runs, one scan past the budget, thumbnail",
         [] { return jpegOfRuns(8000, 8000, JpegRun::Refinement, kMostRefinementScans); }, "too-large", true},
    };
    const testkit::TemporaryFolder folder;
    for (const CostRow& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes data;
        const testkit::CallCost cost =
            testkit::measureCall([&] { data = row.build(); },
                                 [&] {
                                     ImageDecoder::Options options;
                                     if (row.thumbnail)
                                         options.targetPixelSize = Size{kThumbnailSide, kThumbnailSide};
                                     auto image = ImageDecoder::decode(data, options);
                                     return image ? sizeOf(**image) : image.error().code;
                                 });
        std::printf("[ cost     ] %-64s cpu %.2f s, +%llu MB: %s\n", row.name, cost.cpuSeconds,
                    static_cast<unsigned long long>(cost.residentGrowth >> 20), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, row.expected);
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kMaxRefusedGrowth));
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.cpuSeconds, kMaxRefusedCpuSeconds);
        }
        // The probe refuses it too, so the photo library does not list it.
        const Bytes file = row.build();
        const auto path = folder / "refused.jpg";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        const auto probe = ImageDecoder::probeFile(path);
        ASSERT_FALSE(probe);
        EXPECT_EQ(probe.error().code, "too-large");
    }
}

// A small photo whose end marker comes after 100 MB of fill bytes, or of comment segments, which libjpeg
// steps over: decoded from its file with memory that does not grow with them.
TEST(JpegProgressive, WhatPrecedesTheEndMarkerIsNotHeldWhole) {
    constexpr std::size_t kFollowing = 100'000'000;
    constexpr std::uint64_t kFlat = std::uint64_t(16) << 20;
    const auto photo = [] { return *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9); };
    struct FileRow {
        const char* name;
        std::function<void(Bytes&)> fill;
    };
    const FileRow rows[] = {
        {"64x64 JPEG, 100 MB of fill bytes before its end marker",
         [](Bytes& out) { out.insert(out.end(), kFollowing, 0xff); }},
        {"64x64 JPEG, 100 MB of comment segments before its end marker",
         [](Bytes& out) {
             Bytes comment(65533, 'c');
             while (out.size() < kFollowing)
                 jpegSegment(out, 0xfe, comment);
         }},
    };
    const testkit::TemporaryFolder folder;
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "filled.jpg";
        {
            Bytes jpeg = photo();
            Bytes tail(jpeg.end() - 2, jpeg.end());
            jpeg.resize(jpeg.size() - 2);
            row.fill(jpeg);
            jpeg.insert(jpeg.end(), tail.begin(), tail.end());
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        }
        for (const bool requireComplete : {false, true}) {
            const testkit::CallCost cost =
                testkit::measureCall([] {},
                                     [&] {
                                         ImageDecoder::Options options;
                                         options.requireComplete = requireComplete;
                                         auto image = ImageDecoder::decodeFile(path, options);
                                         return image ? sizeOf(**image) : image.error().code;
                                     });
            std::printf("[ cost     ] %-64s cpu %.2f s, +%llu MB: %s\n", row.name, cost.cpuSeconds,
                        static_cast<unsigned long long>(cost.residentGrowth >> 20), cost.answer.c_str());
            ASSERT_TRUE(cost.returned) << cost.ending;
            EXPECT_EQ(cost.answer, "64x64");
            EXPECT_LE(cost.residentGrowth, testkit::memoryBound(kFlat));
        }
    }
}

} // namespace
