// The worker's decode of HEIF photos (bytes in, picture out), run here in the test's own process: the
// container's turn and mirror applied once, as libheif itself applies them; the thumbnail where it is as
// large as asked; an EXIF orientation inside the file ignored; alpha premultiplied.
#include "HeifDecode.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/HeifFiles.h>

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gfx;
using namespace gfx::codec;
namespace heif = testkit::heif;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kLimit = 64'000'000;

struct Rgb {
    int r, g, b;
};
// The quadrants of the pictures coded here, top left, top right, bottom left, bottom right.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
constexpr Rgb kCorners[4] = {kRed, kGreen, kBlue, kWhite};

std::shared_ptr<Image> quadrants(int width, int height, int alpha = 255) {
    Bytes pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = y < height / 2 ? (x < width / 2 ? kRed : kGreen) : (x < width / 2 ? kBlue : kWhite);
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(c.r);
            p[1] = std::uint8_t(c.g);
            p[2] = std::uint8_t(c.b);
            p[3] = std::uint8_t(alpha);
        }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels), alpha == 255);
}

// The colour at the middle of the quadrant at (`qx`, `qy`) of a BGRA picture.
Rgb quadrantColour(const HeifPicture& picture, int qx, int qy) {
    const std::uint32_t x = picture.plan.width * (1 + 2 * qx) / 4, y = picture.plan.height * (1 + 2 * qy) / 4;
    const std::uint8_t* p = &picture.pixels[(std::size_t(y) * picture.plan.width + x) * 4];
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 48 && std::abs(a.g - b.g) < 48 && std::abs(a.b - b.b) < 48;
}

struct Reference {
    int width{0};
    int height{0};
    Bytes rgb;
};

// libheif's own decode of the primary, its geometry applied by libheif.
Reference libheifDecode(const Bytes& file) {
    Reference out;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (!heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code &&
        !heif_context_get_primary_image_handle(context, &handle).code &&
        !heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code) {
        out.width = heif_image_get_width(image, heif_channel_interleaved);
        out.height = heif_image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < out.height; ++y)
            out.rgb.insert(out.rgb.end(), plane + std::ptrdiff_t(y) * stride,
                           plane + std::ptrdiff_t(y) * stride + out.width * 3);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return out;
}

// The largest difference of a channel between our picture and libheif's.
int largestDifference(const HeifPicture& ours, const Reference& theirs) {
    int largest = 0;
    for (std::size_t i = 0; i < theirs.rgb.size() / 3; ++i)
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(ours.pixels[i * 4 + std::size_t(2 - c)]) -
                                                 int(theirs.rgb[i * 3 + std::size_t(c)])));
    return largest;
}

// `file` with `properties` added to the primary and its thumbnail, as a phone turns both.
Bytes withProperties(const Bytes& file, const std::vector<Bytes>& properties) {
    heif::File parts = heif::parts(file);
    for (std::uint32_t id : {parts.primary, parts.thumbnailOf(parts.primary)})
        if (id)
            for (const auto& property : properties)
                parts.item(id).properties.push_back(property);
    return heif::written(parts);
}

const Bytes& photo(bool avif) {
    static const Bytes heic = heif::encoded(*quadrants(600, 400), {false, 256});
    static const Bytes av1 = heif::encoded(*quadrants(600, 400), {true, 256});
    return avif ? av1 : heic;
}

TEST(HeifDecode, TurnsAndMirrorsOnceAsTheContainerSays) {
    struct Row {
        const char* name;
        std::vector<Bytes> properties;
        std::uint32_t width, height;
        // The colours at the displayed quadrants: top left, top right, bottom left, bottom right.
        Rgb corners[4];
    };
    const Row rows[] = {
        {"as stored", {}, 600, 400, {kRed, kGreen, kBlue, kWhite}},
        {"a quarter turn anticlockwise", {heif::irot(1)}, 400, 600, {kGreen, kWhite, kRed, kBlue}},
        {"a half turn", {heif::irot(2)}, 600, 400, {kWhite, kBlue, kGreen, kRed}},
        {"three quarter turns", {heif::irot(3)}, 400, 600, {kBlue, kRed, kWhite, kGreen}},
        {"mirrored top to bottom", {heif::imir(0)}, 600, 400, {kBlue, kWhite, kRed, kGreen}},
        {"mirrored left to right", {heif::imir(1)}, 600, 400, {kGreen, kRed, kWhite, kBlue}},
        {"turned, then mirrored left to right",
         {heif::irot(1), heif::imir(1)},
         400,
         600,
         {kWhite, kGreen, kBlue, kRed}},
        {"mirrored top to bottom, then turned",
         {heif::imir(0), heif::irot(1)},
         400,
         600,
         {kWhite, kGreen, kBlue, kRed}},
    };
    for (bool avif : {false, true}) {
        ASSERT_FALSE(photo(avif).empty()) << "heif-enc (Debian's libheif-examples) is needed";
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(avif ? "AVIF, " : "HEIC, ") + row.name);
            const Bytes file = withProperties(photo(avif), row.properties);
            const HeifPicture picture = decodeHeif(file, {kLimit});
            ASSERT_EQ(picture.outcome.status, HeifStatus::Decoded) << picture.outcome.refusal.why;
            EXPECT_EQ(picture.plan.width, row.width);
            EXPECT_EQ(picture.plan.height, row.height);
            for (int corner = 0; corner < 4; ++corner) {
                const Rgb seen = quadrantColour(picture, corner % 2, corner / 2);
                EXPECT_TRUE(near(seen, row.corners[corner]))
                    << "quadrant " << corner << ": " << seen.r << "," << seen.g << "," << seen.b;
            }
            // As libheif turns it itself (the planes turned before their colours are converted).
            const Reference reference = libheifDecode(file);
            ASSERT_EQ(reference.width, int(picture.plan.width));
            ASSERT_EQ(reference.height, int(picture.plan.height));
            EXPECT_LE(largestDifference(picture, reference), 2);
        }
    }
}

// The picture comes out at the size asked, from the thumbnail where that serves it as a phone's gallery
// takes thumbnails: as large as asked and within 4 times the pixels, or at least half the sides asked (it
// then comes out at its own size, to be scaled up where it is shown).
TEST(HeifDecode, TheThumbnailServesWhereItIsAsLargeOrHalfTheSide) {
    for (bool avif : {false, true}) {
        SCOPED_TRACE(avif ? "AVIF" : "HEIC");
        const std::uint32_t thumbnail = heif::parts(photo(avif)).thumbnailOf(1);
        ASSERT_NE(thumbnail, 0u);
        // The thumbnail is 256 x 170.
        struct Row {
            std::uint32_t width, height;
            bool thumbnail;
            std::uint32_t outWidth, outHeight;
        };
        for (const Row& row :
             {Row{0, 0, false, 600, 400}, Row{256, 170, true, 256, 170}, Row{128, 85, true, 128, 85},
              Row{127, 84, false, 127, 84}, Row{257, 171, true, 256, 170}, Row{512, 340, true, 256, 170},
              Row{513, 342, false, 513, 342}, Row{599, 400, false, 599, 400}}) {
            SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
            const HeifPicture picture = decodeHeif(photo(avif), {kLimit, row.width, row.height});
            ASSERT_EQ(picture.outcome.status, HeifStatus::Decoded) << picture.outcome.refusal.why;
            EXPECT_EQ(picture.plan.item, row.thumbnail ? thumbnail : 1u);
            EXPECT_EQ(picture.plan.itemWidth, row.thumbnail ? 256u : 600u);
            EXPECT_EQ(picture.plan.width, row.outWidth);
            EXPECT_EQ(picture.plan.height, row.outHeight);
            EXPECT_EQ(picture.pixels.size(), picture.plan.pictureBytes());
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_TRUE(near(quadrantColour(picture, corner % 2, corner / 2), kCorners[corner]));
        }
        // Larger than the picture is not a size it comes out at.
        EXPECT_EQ(decodeHeif(photo(avif), {kLimit, 601, 400}).outcome.status, HeifStatus::Refused);
    }
}

// A thumbnail left unturned beside a turned primary would show the photo on its side: it is not used.
TEST(HeifDecode, AThumbnailTurnedOtherwiseIsNotUsed) {
    heif::File parts = heif::parts(photo(false));
    parts.item(parts.primary).properties.push_back(heif::irot(1));
    const HeifPicture picture = decodeHeif(heif::written(parts), {kLimit, 100, 150});
    ASSERT_EQ(picture.outcome.status, HeifStatus::Decoded) << picture.outcome.refusal.why;
    EXPECT_EQ(picture.plan.item, parts.primary);
    EXPECT_EQ(picture.plan.itemWidth, 400u);
    EXPECT_EQ(picture.plan.itemHeight, 600u);
}

// The EXIF item of a HEIF file may say the photo is turned; the container's own boxes say how it shows.
TEST(HeifDecode, AnExifOrientationInsideIsIgnored) {
    // "Exif" items start with the offset to the TIFF header; the TIFF structure holds Orientation = 6.
    const Bytes exif = {0,    0, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01,
                        0x12, 0, 3, 0, 0,   0,   1, 0,  6, 0, 0, 0, 0, 0, 0};
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "and a quarter turn of its own" : "alone");
        heif::File parts = heif::parts(photo(false));
        heif::Item item;
        item.id = 100;
        item.type = "Exif";
        item.data = exif;
        parts.items.push_back(item);
        parts.references.push_back({"cdsc", 100, {parts.primary}});
        if (turned)
            parts.item(parts.primary).properties.push_back(heif::irot(1));
        const HeifPicture picture = decodeHeif(heif::written(parts), {kLimit});
        ASSERT_EQ(picture.outcome.status, HeifStatus::Decoded) << picture.outcome.refusal.why;
        EXPECT_EQ(picture.plan.width, turned ? 400u : 600u);
        EXPECT_TRUE(near(quadrantColour(picture, 0, 0), turned ? kGreen : kRed));
    }
}

TEST(HeifDecode, AlphaComesOutPremultiplied) {
    const Bytes file = heif::encoded(*quadrants(64, 48, 128), {false, 0, 90});
    ASSERT_FALSE(file.empty());
    const HeifPicture picture = decodeHeif(file, {kLimit});
    ASSERT_EQ(picture.outcome.status, HeifStatus::Decoded) << picture.outcome.refusal.why;
    EXPECT_FALSE(picture.plan.opaque);
    // The white quadrant at half alpha: about 128 in every channel.
    const std::uint8_t* p = &picture.pixels[(std::size_t(36) * 64 + 48) * 4];
    EXPECT_NEAR(p[3], 128, 8);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p[c], 128, 16);
}

// What the app gets from the worker is what the decode gives here, byte for byte, at full size and at a
// thumbnail's target. A large picture (over the exchange area, written by several threads in the worker and
// kept in the pages it came back in) too, with alpha and without.
TEST(HeifDecode, TheWorkersPictureIsTheDecodesHere) {
    const struct {
        const char* name;
        bool avif;
        bool large;
        int alpha;
    } photos[] = {
        {"HEIC", false, false, 255},
        {"AVIF", true, false, 255},
        {"a large HEIC", false, true, 255},
        {"a large HEIC with alpha", false, true, 200},
    };
    for (const auto& row : photos) {
        const Bytes coded =
            row.large ? heif::encoded(*quadrants(2400, 1800, row.alpha), {false, 256}) : photo(row.avif);
        const Bytes file = withProperties(coded, {heif::irot(3), heif::imir(1)});
        const int width = row.large ? 1800 : 400, height = row.large ? 2400 : 600;
        for (const bool tile : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (tile ? ", a tile" : ", full size"));
            ImageDecoder::Options options;
            if (tile) {
                options.targetPixelSize = Size{128, 128};
                options.targetFit = ImageDecoder::TargetFit::Fill;
            }
            auto fromWorker = ImageDecoder::decode(file, options);
            ASSERT_TRUE(fromWorker) << fromWorker.error().message;
            const auto& image = **fromWorker;
            const HeifPicture here = decodeHeif(
                file, {kLimit, std::uint32_t(image.pixelWidth()), std::uint32_t(image.pixelHeight())});
            ASSERT_EQ(here.outcome.status, HeifStatus::Decoded) << here.outcome.refusal.why;
            EXPECT_EQ(here.plan.item == 1u, !tile);
            EXPECT_EQ(image.pixelWidth(), tile ? 128 : width);
            EXPECT_EQ(image.pixelHeight(), tile ? int(std::lround(128.0 * height / width)) : height);
            EXPECT_EQ(image.isOpaque(), row.alpha == 255);
            ASSERT_EQ(image.format(), Image::Format::BGRA8Premultiplied);
            const auto pixels = image.pixels();
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), here.pixels.begin(), here.pixels.end()));
            // A large picture is the worker's own pages, never written again; a small one came back in the
            // exchange area and is this process's copy.
            std::shared_ptr<Image> only = std::move(*fromWorker);
            EXPECT_EQ(Image::exclusivePixels(only).empty(), row.large && !tile);
        }
    }
}

TEST(HeifDecode, APictureBufferOfAnotherSizeIsRefused) {
    Bytes pixels(600 * 400 * 4 - 4);
    HeifPlan plan;
    const HeifOutcome outcome = decodeHeifInto(photo(false), {kLimit}, pixels, &plan);
    EXPECT_EQ(outcome.status, HeifStatus::Refused);
    EXPECT_EQ(plan.width, 600u);
    pixels.resize(600 * 400 * 4);
    EXPECT_EQ(decodeHeifInto(photo(false), {kLimit}, pixels).status, HeifStatus::Decoded);
}

} // namespace
