/*
 * Exercises the image codecs end to end: synthetic pictures are encoded in memory, the bytes are
 * decoded again, and pixels, metadata or error codes are compared. Small generator functions
 * supply the pixels, giflib assembles the animation, and a hand-made EXIF segment is spliced into
 * JPEG data to test rotation. Lossless formats are compared byte for byte, lossy ones within a
 * tolerance. The later tests cover the decoder's options: pixel limit, target size, SVG permission
 * and the report it fills in. The helpers keep no state between calls, so the tests can run in any
 * order.
 */
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "Codecs.h"

#include <testkit/TemporaryFolder.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A smooth, translucent RGBA test picture.
std::shared_ptr<Image> gradientImage(int w, int h, bool translucent) {
    // Both sides must be at least 2, because the ramps below divide by w - 1 and h - 1.
    Bytes px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            // The ramp reaches both ends of the range: with w = 37, x = 0 gives 0, x = 18 gives
            // 127 and x = 36 gives 255.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            p[2] = std::uint8_t(128);
            // Alpha runs from 64 to at most 64 + 191 = 255, so the sum cannot wrap and no pixel is
            // fully transparent, which would lose its colour when premultiplied.
            p[3] = translucent ? std::uint8_t(64 + (x + y) % 192) : 255;
        }
    }
    // The last argument marks the picture as opaque. It has to agree with the alpha bytes written
    // above, since tests compare hasAlpha() of the decoded picture with `translucent`.
    return Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px), !translucent);
}

// Gives the largest gap between two corresponding bytes, alpha included. Both pictures are first
// brought to straight RGBA, so a different channel order or premultiplication does not count as a
// difference.
int maxDifference(const Image& a, const Image& b) {
    auto ra = a.converted(Image::Format::RGBA8);
    auto rb = b.converted(Image::Format::RGBA8);
    EXPECT_EQ(ra->pixelWidth(), rb->pixelWidth());
    EXPECT_EQ(ra->pixelHeight(), rb->pixelHeight());
    int worst = 0;
    // The size checks above only record a failure and carry on, so the loop stops at the shorter
    // buffer instead of reading past its end.
    for (std::size_t i = 0; i < ra->pixels().size() && i < rb->pixels().size(); ++i)
        worst = std::max(worst, std::abs(int(ra->pixels()[i]) - int(rb->pixels()[i])));
    return worst;
}

Bytes solidHalves(int w, int h) {
    // Left half red, right half blue, opaque.
    Bytes px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            // Integer division puts the middle column of an odd width in the blue half; with w =
            // 32, columns 0 to 15 are red and 16 to 31 blue.
            bool left = x < w / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = 255;
        }
    return px;
}

// A minimal EXIF APP1 segment carrying only an orientation, written by hand (little-endian TIFF).
Bytes withExifOrientation(const Bytes& jpeg, std::uint8_t orientation) {
    // The offset 8 in the TIFF header counts from the 'I', 'I' bytes, not from the start of the
    // array, so it lands on the entry count. The bytes 0x12, 0x01 are tag 0x0112 in little-endian
    // order.
    const std::uint8_t payload[] = {
        'E',         'x',  'i', 'f', 0, 0,       //
        'I',         'I',  42,  0,   8, 0, 0, 0, // TIFF header, IFD0 at 8
        1,           0,                          // one entry
        0x12,        0x01, 3,   0,   1, 0, 0, 0, // Orientation, SHORT, count 1
        orientation, 0,    0,   0,               // value
        0,           0,    0,   0,               // no next IFD
    };
    // A JPEG segment length includes its own two bytes but not the marker: 32 bytes of payload
    // give 34. It is written high byte first, unlike the little-endian TIFF data inside the
    // segment.
    const std::size_t length = sizeof(payload) + 2;
    // `jpeg` must hold at least its two-byte start marker. The new segment goes directly behind
    // it, ahead of every segment the encoder wrote.
    Bytes out(jpeg.begin(), jpeg.begin() + 2); // SOI
    out.insert(out.end(), {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)});
    out.insert(out.end(), std::begin(payload), std::end(payload));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

struct RGB {
    std::uint8_t r, g, b;
};

// Converts the whole picture for each sample, which is fine for the few points the tests look at.
// The coordinates are in stored pixels and must lie inside the picture; alpha is dropped.
RGB rgbAt(const Image& image, int x, int y) {
    auto rgba = image.converted(Image::Format::RGBA8);
    const std::uint8_t* p = rgba->row(y) + x * 4;
    return {p[0], p[1], p[2]};
}

} // namespace

// PNG is lossless and stores straight alpha, so RGBA8 must return unchanged at either compression
// setting. The opaque round also checks that the result is still RGBA8 but reports no alpha.
TEST(PngCodec, RoundTripsExactlyThroughStraightRgba) {
    for (auto compression : {ImageEncoder::PngCompression::Default, ImageEncoder::PngCompression::Fast})
        for (bool translucent : {true, false}) {
            auto image = gradientImage(37, 23, translucent);
            auto png = ImageEncoder::png(*image, {}, compression);
            ASSERT_TRUE(png);
            EXPECT_EQ(ImageDecoder::sniff(*png), ImageDecoder::Type::Png);
            // A failed decode becomes a null pointer here, so the assertion below ends the test
            // before anything is dereferenced. The other tests use the same pattern.
            auto decoded = ImageDecoder::decode(*png).valueOr(nullptr);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->format(), Image::Format::RGBA8);
            EXPECT_EQ(decoded->hasAlpha(), translucent);
            // The sizes are asserted first because std::equal is given no end for the second range
            // and would read as far as the first one goes.
            ASSERT_EQ(decoded->pixels().size(), image->pixels().size());
            EXPECT_TRUE(
                std::equal(decoded->pixels().begin(), decoded->pixels().end(), image->pixels().begin()));
        }
}

// Drawn pictures are premultiplied: each row is unpremultiplied on its way into the file.
TEST(PngCodec, PremultipliedPicturesAreWrittenStraight) {
    const auto image = gradientImage(37, 23, true)->converted(Image::Format::BGRA8Premultiplied);
    // Premultiplying rounds, so the original gradient is not the right reference. A red of 10 at
    // alpha 64 is held as 2 or 3 and comes back as about 8 or 12; the file must match this
    // converted form, not the 10.
    const auto straight = image->converted(Image::Format::RGBA8);
    for (auto compression : {ImageEncoder::PngCompression::Default, ImageEncoder::PngCompression::Fast}) {
        auto png = ImageEncoder::png(*image, {}, compression);
        ASSERT_TRUE(png);
        auto decoded = ImageDecoder::decode(*png).valueOr(nullptr);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->format(), Image::Format::RGBA8);
        ASSERT_EQ(decoded->pixels().size(), straight->pixels().size());
        EXPECT_TRUE(
            std::equal(decoded->pixels().begin(), decoded->pixels().end(), straight->pixels().begin()));
    }
}

TEST(PngCodec, GreyImagesStayGreyAndScaleIsApplied) {
    Bytes grey{0, 50, 100, 150, 200, 255};
    auto png = ImageEncoder::png(*Image::fromPixels(Image::Format::Gray8, 3, 2, grey));
    ASSERT_TRUE(png);
    ImageDecoder::Options options;
    // The scale is supplied by the caller at decode time and labels the result.
    options.scale = 3;
    auto decoded = ImageDecoder::decode(*png, options).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->scale(), 3);
    EXPECT_FALSE(decoded->hasAlpha());
    auto back = decoded->converted(Image::Format::Gray8);
    // All six bytes match, so the scale of 3 left the pixel count alone, and grey survives the
    // trip through the file and back to Gray8 without rounding.
    EXPECT_EQ(Bytes(back->pixels().begin(), back->pixels().end()), grey);
}

TEST(PngCodec, OrientationIsWrittenIntoThePixels) {
    Bytes px{1, 2, 3, 4, 5, 6};
    // The pixels stay stored as rows 1 2 3 and 4 5 6; only the orientation tag says they are to be
    // shown turned a quarter clockwise.
    auto image = Image::fromPixels(Image::Format::Gray8, 3, 2, px)->withScale(1, Image::Orientation::Right);
    auto decoded = ImageDecoder::decode(*ImageEncoder::png(*image)).value()->converted(Image::Format::Gray8);
    EXPECT_EQ(decoded->pixelWidth(), 2);
    // Turned clockwise, the left column read from the bottom up becomes the top row: 4 1, then 5
    // 2, then 6 3. The file is therefore 2 wide and 3 high.
    EXPECT_EQ(Bytes(decoded->pixels().begin(), decoded->pixels().end()), (Bytes{4, 1, 5, 2, 6, 3}));
}

TEST(PngCodec, TextChunksAreReadBack) {
    ImageMetadata metadata;
    metadata.software = "Corvane 1.0";
    metadata.description = "a cut-out";
    metadata.userComment = "déjà vu ✓"; // not Latin-1 safe: stored as UTF-8
    metadata.text = {{"Author", "someone"}};
    auto png = ImageEncoder::png(*gradientImage(4, 4, true), metadata);
    ASSERT_TRUE(png);
    auto read = ImageDecoder::readMetadata(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->software, metadata.software);
    EXPECT_EQ(read->description, metadata.description);
    EXPECT_EQ(read->userComment, metadata.userComment);
    // The three named fields count as text entries too and come ahead of the caller's own pair, so
    // there are 3 + 1 entries and the author is at index 3.
    ASSERT_EQ(read->text.size(), 4u);
    EXPECT_EQ(read->text[3], (std::pair<std::string, std::string>{"Author", "someone"}));
}

TEST(JpegCodec, RoundTripsWithinTolerance) {
    auto image = gradientImage(64, 48, false);
    auto high = ImageEncoder::jpeg(*image, 0.95);
    auto low = ImageEncoder::jpeg(*image, 0.2);
    ASSERT_TRUE(high && low);
    // Both files hold the same picture, so a smaller size shows that the quality argument has an
    // effect.
    EXPECT_LT(low->size(), high->size());
    auto decoded = ImageDecoder::decode(*high).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->hasAlpha());
    // JPEG is lossy, so single bytes may be off; 12 of 255 bounds the worst one, not the average.
    EXPECT_LE(maxDifference(*decoded, *image), 12);
}

TEST(JpegCodec, TranslucentPixelsAreFlattenedOverBlack) {
    // The buffer starts zeroed, so only red and alpha need setting below.
    Bytes px(16 * 16 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = 255;
        px[i + 3] = 128; // half-transparent red
    }
    auto jpeg = ImageEncoder::jpeg(*Image::fromBuffer(Image::Format::RGBA8, 16, 16, std::move(px)), 1.0);
    auto decoded = ImageDecoder::decode(*jpeg).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    RGB c = rgbAt(*decoded, 8, 8);
    // Over black, straight red 255 at alpha 128 leaves 255 × 128 / 255 = 128. Had alpha merely
    // been dropped, the result would be near 255. The margin of 4 absorbs JPEG rounding.
    EXPECT_NEAR(c.r, 128, 4);
    EXPECT_NEAR(c.g, 0, 4);
}

// The encoder takes opaque RGBA, premultiplied BGRA and grey rows as they are and converts the
// others a row at a time: whichever the source, the file is the one its premultiplied form gives.
TEST(JpegCodec, EverySourceFormatEncodesAsItsPremultipliedForm) {
    const int w = 40, h = 24;
    Bytes translucent(std::size_t(w) * h * 4), alpha(std::size_t(w) * h);
    // The products wrap modulo 256 to give varied bytes. As 11 is odd and there are 960 pixels,
    // alpha takes all 256 values, including 0 and 255, the edge cases of premultiplying.
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        translucent[i * 4] = std::uint8_t(i * 7);
        translucent[i * 4 + 1] = std::uint8_t(i * 3);
        translucent[i * 4 + 2] = std::uint8_t(200);
        translucent[i * 4 + 3] = alpha[i] = std::uint8_t(i * 11);
    }
    // The opaque gradient, the translucent RGBA and the alpha-only picture cover one source taken
    // as it is and two that need converting.
    const std::shared_ptr<Image> sources[] = {
        gradientImage(w, h, false),
        Image::fromBuffer(Image::Format::RGBA8, w, h, translucent),
        Image::fromBuffer(Image::Format::A8, w, h, alpha),
    };
    for (const auto& source : sources) {
        auto direct = ImageEncoder::jpeg(*source, 0.9);
        auto premultiplied = ImageEncoder::jpeg(*source->converted(Image::Format::BGRA8Premultiplied), 0.9);
        ASSERT_TRUE(direct && premultiplied);
        // The files are compared byte for byte, not by decoded pixels, so even a one-step rounding
        // difference between the two conversion routes that changes the output shows up.
        EXPECT_TRUE(*direct == *premultiplied);
    }
}

// Noise at full quality takes well over a byte a pixel, more than the room made up front; the last
// rows (solid red) still come back, so nothing was lost while the output grew.
TEST(JpegCodec, OutputLargerThanItsFirstReservationIsWhole) {
    const int w = 512, h = 400, noisyRows = 350;
    Bytes px(std::size_t(w) * h * 4);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < px.size(); ++i) {
        // A linear congruential generator with a fixed seed: unsigned overflow wraps by
        // definition, so each run gives the same noise. The top byte is used because the low bits
        // of such generators repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        const bool noisy = i < std::size_t(w) * noisyRows * 4;
        // From row 350 on, that is from byte 512 × 350 × 4 = 716 800, bytes 0 and 3 of each pixel
        // are 255 and the others 0: opaque red.
        px[i] = noisy ? std::uint8_t(seed >> 24) : i % 4 == 0 || i % 4 == 3 ? 255 : 0;
    }
    auto jpeg = ImageEncoder::jpeg(*Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px), true), 1.0);
    ASSERT_TRUE(jpeg);
    // The bound is 204 800 + 65 536 = 270 336 bytes; a smaller file would not show that the output
    // can grow.
    EXPECT_GT(jpeg->size(), std::size_t(w) * h + 64 * 1024);
    auto decoded = ImageDecoder::decode(*jpeg).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    // Samples the left, middle and right of row 399, among the last data written. It lies 49 rows
    // below the first red one, so no noise bleeds into its compression blocks.
    for (int x : {0, w / 2, w - 1}) {
        RGB c = rgbAt(*decoded, x, h - 1);
        EXPECT_GT(c.r, 245);
        EXPECT_LT(c.g, 10);
        EXPECT_LT(c.b, 10);
    }
}

TEST(JpegCodec, ExifOrientationSixDecodesUpright) {
    const int w = 32, h = 16;
    auto stored = Image::fromBuffer(Image::Format::RGBA8, w, h, solidHalves(w, h), true);
    auto jpeg = ImageEncoder::jpeg(*stored, 1.0);
    ASSERT_TRUE(jpeg);
    // Orientation 6 means the stored picture has to be turned a quarter clockwise to be upright.
    Bytes rotated = withExifOrientation(*jpeg, 6);
    EXPECT_EQ(ImageDecoder::readMetadata(rotated)->exifOrientation, 6);
    auto decoded = ImageDecoder::decode(rotated).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    // The turn has been applied to the pixels, so the orientation must read Up; otherwise a
    // drawing routine that honours it would turn the picture twice. Width and height swap for the
    // same reason.
    EXPECT_EQ(decoded->orientation(), Image::Orientation::Up);
    EXPECT_EQ(decoded->pixelWidth(), h);
    EXPECT_EQ(decoded->pixelHeight(), w);
    // Turned a quarter clockwise: the stored left (red) half is now on top.
    RGB top = rgbAt(*decoded, h / 2, w / 4);
    // The upright picture is 16 × 32, so the samples are at (8, 8) and (8, 24), the middle of each
    // half and well away from the edge at row 16, where JPEG blurs the colours.
    RGB bottom = rgbAt(*decoded, h / 2, 3 * w / 4);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
}

TEST(JpegCodec, ExifFieldsAreReadBack) {
    ImageMetadata metadata;
    metadata.software = "Corvane";
    metadata.description = "Composed picture";
    // EXIF user comments start with a code naming their character set, so plain ASCII and other
    // text are both tried. The emoji lies outside the 16-bit range and would need a surrogate pair
    // in UTF-16.
    for (std::string comment : {"plain ascii comment", "ünïcode ✓ 😀"}) {
        metadata.userComment = comment;
        auto jpeg = ImageEncoder::jpeg(*gradientImage(8, 8, false), 0.8, metadata);
        ASSERT_TRUE(jpeg);
        auto read = ImageDecoder::readMetadata(*jpeg);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->software, metadata.software);
        EXPECT_EQ(read->description, metadata.description);
        EXPECT_EQ(read->userComment, comment);
        EXPECT_TRUE(ImageDecoder::decode(*jpeg)); // metadata does not break the image
    }
}

TEST(WebpCodec, RoundTripsWithinToleranceKeepingAlpha) {
    for (bool translucent : {true, false}) {
        auto image = gradientImage(48, 40, translucent);
        auto webp = ImageEncoder::webp(*image, 0.95);
        ASSERT_TRUE(webp);
        EXPECT_EQ(ImageDecoder::sniff(*webp), ImageDecoder::Type::WebP);
        auto decoded = ImageDecoder::decode(*webp).valueOr(nullptr);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->hasAlpha(), translucent);
        // The difference covers all four channels, so alpha has to stay within 16 as well as the
        // colours.
        EXPECT_LE(maxDifference(*decoded, *image), 16);
    }
}

TEST(WebpCodec, ExifFieldsAreReadBack) {
    ImageMetadata metadata;
    metadata.software = "Corvane";
    metadata.userComment = "note";
    auto webp = ImageEncoder::webp(*gradientImage(8, 8, true), 0.8, metadata);
    ASSERT_TRUE(webp);
    auto read = ImageDecoder::readMetadata(*webp);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->software, metadata.software);
    EXPECT_EQ(read->userComment, metadata.userComment);
    // A field that was not set must come back as absent, not as an empty string.
    EXPECT_FALSE(read->description);
    EXPECT_TRUE(ImageDecoder::decode(*webp));
}

namespace {

// Output callback for giflib: `UserData` is the pointer passed to EGifOpen, here the byte vector
// to append to. Returning the full length tells giflib that the write succeeded.
int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Two 4 × 4 frames: a red frame, then a 2 × 2 blue patch at (2, 2) with a transparent index,
// with 0.1 s and 0.25 s delays; the first frame is disposed to the background.
Bytes twoFrameGif() {
    Bytes out;
    int error = 0;
    // giflib keeps the address of `out` and writes through it until the file is closed, so the
    // vector must stay alive and in place until then.
    GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
    // GIF colour tables have a power of two entries, hence four. Index 3 serves as the transparent
    // one, so its black is not meant to be seen.
    GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // giflib makes its own copy of the map here, which is why this one is freed separately at the
    // end. The background index is 0, red in this map, yet the test expects disposal to clear to
    // transparent.
    EGifPutScreenDesc(gif, 4, 4, 2, 0, map);
    // Writes the control block for the image that follows, so it must be called before each
    // EGifPutImageDesc. Delays are in hundredths of a second: 10 is 0.1 s and 25 is 0.25 s.
    auto putControl = [&](int delay, int transparent, int disposal) {
        GraphicsControlBlock gcb{disposal, false, delay, transparent};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    };
    putControl(10, NO_TRANSPARENT_COLOR, DISPOSE_BACKGROUND);
    EGifPutImageDesc(gif, 0, 0, 4, 4, false, nullptr);
    GifPixelType red[4] = {0, 0, 0, 0};
    for (int y = 0; y < 4; ++y)
        EGifPutLine(gif, red, 4);
    putControl(25, 3, DISPOSE_DO_NOT);
    EGifPutImageDesc(gif, 2, 2, 2, 2, false, nullptr);
    // Placed at (2, 2), this paints (2, 2), (2, 3) and (3, 3) blue and leaves (3, 2) untouched,
    // because index 3 was declared transparent just above.
    GifPixelType patch[2][2] = {{1, 3}, {1, 1}};
    EGifPutLine(gif, patch[0], 2);
    EGifPutLine(gif, patch[1], 2);
    // Closing writes the GIF trailer, so `out` is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace

TEST(GifCodec, FramesAreComposedWithDisposalAndDelays) {
    Bytes gif = twoFrameGif();
    EXPECT_EQ(ImageDecoder::sniff(gif), ImageDecoder::Type::Gif);
    auto decodedFrames = ImageDecoder::decodeGifFrames(gif, {});
    ASSERT_TRUE(decodedFrames);
    const auto& frames = *decodedFrames;
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames[0].delay, 0.1);
    EXPECT_DOUBLE_EQ(frames[1].delay, 0.25);
    auto first = frames[0].image->converted(Image::Format::RGBA8);
    EXPECT_EQ(first->row(0)[0], 255);
    EXPECT_EQ(first->row(0)[3], 255);
    // The first frame was disposed to transparent; the second paints blue where not transparent.
    auto second = frames[1].image->converted(Image::Format::RGBA8);
    // The patch does not reach (0, 0), so zero alpha here can only come from clearing the first
    // frame. Without disposal the pixel would still be opaque red.
    EXPECT_EQ(second->row(0)[3], 0);
    const std::uint8_t* blue = second->row(2) + 2 * 4;
    EXPECT_EQ(blue[2], 255);
    EXPECT_EQ(blue[3], 255);
    EXPECT_EQ(second->row(2)[3 * 4 + 3], 0); // transparent index shows the cleared background
    // Byte 3 × 4 + 2 = 14 is the blue of pixel (3, 3), just below the transparent one.
    EXPECT_EQ(second->row(3)[3 * 4 + 2], 255);

    // The ordinary decoder also accepts an animation and returns a single picture, as wide as the
    // GIF screen and not as the 2-pixel patch.
    auto still = ImageDecoder::decode(gif).valueOr(nullptr);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->pixelWidth(), 4);
}

TEST(SvgRenderer, RendersAtTheRequestedSize) {
    std::string svg = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
  <rect x="0" y="0" width="5" height="10" fill="#00ff00"/>
</svg>)";
    Bytes data(svg.begin(), svg.end());
    EXPECT_EQ(ImageDecoder::sniff(data), ImageDecoder::Type::Svg);
    ImageDecoder::Options options;
    options.scale = 2;
    auto image = ImageDecoder::renderSvg(data, {20, 20}, options).valueOr(nullptr);
    ASSERT_TRUE(image);
    // A size of 20 at scale 2 makes 40 pixels, or 4 per view box unit, so the 5-unit rectangle
    // fills columns 0 to 19. The samples below, at x = 10 and x = 30, fall in the middle of each
    // half.
    EXPECT_EQ(image->pixelWidth(), 40);
    EXPECT_EQ(image->size(), (Size{20, 20}));
    auto rgba = image->converted(Image::Format::RGBA8);
    EXPECT_EQ(rgba->row(20)[10 * 4 + 1], 255); // left half green
    EXPECT_EQ(rgba->row(20)[30 * 4 + 3], 0);   // right half empty

    // decode() takes SVG only with `allowSvg`, while renderSvg above worked without it. With no
    // size requested, the document's own width of 10 applies at the default scale.
    ImageDecoder::Options svgAllowed;
    svgAllowed.allowSvg = true;
    auto intrinsic = ImageDecoder::decode(data, svgAllowed).valueOr(nullptr);
    ASSERT_TRUE(intrinsic);
    EXPECT_EQ(intrinsic->pixelWidth(), 10);
}

// No file that a document points at is read, however it points: the SVG library is given no base file,
// and what the checks before it refuse never reaches it.
TEST(SvgRenderer, ExternalReferencesAreNotLoaded) {
    const testkit::TemporaryFolder dir;
    Bytes red(8 * 8 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    // The referenced files really exist and would fill the 8 × 8 picture with opaque red, so an
    // empty result means they were not loaded, not that they were missing.
    auto png = ImageEncoder::png(*Image::fromBuffer(Image::Format::RGBA8, 8, 8, red));
    dir.write("red.png", std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    dir.write("red.xml", R"(<rect xmlns="http://www.w3.org/2000/svg" width="8" height="8" fill="red"/>)");
    const std::string folder = dir.path().string();
    // The tag is left open so that a case can add attributes such as xml:base; each case supplies
    // the closing bracket itself. `image` likewise stops inside the quoted link.
    const std::string open =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"8\" height=\"8\"";
    const std::string image = R"(<image width="8" height="8" xlink:href=")";
    struct Case {
        const char* what;
        std::string svg;
        // Whether the decoder draws the document, without what it points at (else it refuses it: images
        // and inclusions are not on the list of what is drawn).
        bool drawn{false};
    };
    // None of the cases sets `drawn`, so the decoder is expected to refuse each of them.
    const Case cases[] = {
        {"file URL", open + ">" + image + "file://" + folder + "/red.png\"/></svg>"},
        {"relative path", open + ">" + image + "red.png\"/></svg>"},
        {"base given in the document",
         open + " xml:base=\"file://" + folder + "/\">" + image + "red.png\"/></svg>"},
        {"XInclude", open + "><xi:include href=\"file://" + folder + "/red.xml\" parse=\"xml\"/></svg>"},
        {"SYSTEM entity",
         "<!DOCTYPE svg [<!ENTITY red SYSTEM \"file://" + folder + "/red.xml\">]>" + open + ">&red;</svg>"},
    };
    ImageDecoder::Options svgAllowed;
    svgAllowed.allowSvg = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes data(c.svg.begin(), c.svg.end());
        // Through the decoder (a document with a DOCTYPE is refused outright) and the renderer.
        for (const auto& drawn : {ImageDecoder::decode(data, svgAllowed).valueOr(nullptr),
                                  codec::renderSvg(data, Size{8, 8}, ImageDecoder::Options{})}) {
            // No picture is an acceptable outcome; only a picture that shows the referenced
            // content is a failure.
            if (!drawn)
                continue;
            auto rgba = drawn->converted(Image::Format::RGBA8);
            EXPECT_EQ(rgba->row(4)[4 * 4 + 3], 0);
        }
        EXPECT_EQ(bool(ImageDecoder::decode(data, svgAllowed)), c.drawn);
    }
}

// A refusal by the pixel limit says so, with the size, unlike a broken file; the limit applies to what
// is allocated, so a JPEG decoded at a small target still opens.
TEST(ImageDecoder, RefusesImagesBeyondThePixelLimit) {
    auto image = gradientImage(100, 100, true);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"/>";
    struct Case {
        const char* format;
        Bytes data;
    };
    // The order matters: the small-target check at the end of the test takes the JPEG as cases[1].
    const Case cases[] = {{"PNG", *ImageEncoder::png(*image)},
                          {"JPEG", *ImageEncoder::jpeg(*image, 0.5)},
                          {"WebP", *ImageEncoder::webp(*image, 0.5)},
                          {"SVG", Bytes(svg.begin(), svg.end())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ImageDecoder::Report report;
        ImageDecoder::Options tight;
        // The pictures have 100 × 100 = 10 000 pixels, so 9999 is one too few, while 10 000 is
        // accepted further down: the limit is inclusive.
        tight.maxPixelCount = 9999;
        tight.allowSvg = true;
        auto refused = ImageDecoder::decode(c.data, tight);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, "too-large");
        EXPECT_NE(refused.error().message.find("100 × 100 pixels"), std::string::npos)
            << refused.error().message;
        // The report is optional: the first decode ran without one, and this one must also record
        // the refused size in it.
        tight.report = &report;
        EXPECT_FALSE(ImageDecoder::decode(c.data, tight));
        EXPECT_EQ(report.refusedWidth, 100u);
        EXPECT_EQ(report.refusedHeight, 100u);

        ImageDecoder::Options exact;
        exact.maxPixelCount = 10000;
        exact.allowSvg = true;
        EXPECT_TRUE(ImageDecoder::decode(c.data, exact));
    }
    ImageDecoder::Options tiny;
    // The GIF screen is 4 × 4 = 16 pixels, one over this limit; both the frame decoder and the
    // ordinary one have to refuse it.
    tiny.maxPixelCount = 15;
    EXPECT_EQ(ImageDecoder::decodeGifFrames(twoFrameGif(), tiny).error().code, "too-large");
    EXPECT_EQ(ImageDecoder::decode(twoFrameGif(), tiny).error().code, "too-large");

    ImageDecoder::Options smallTarget;
    smallTarget.maxPixelCount = 9999;
    // The same JPEG was refused at this limit when decoded whole. At 25 × 25 it needs far fewer
    // pixels, because JPEG can shrink while decoding.
    smallTarget.targetPixelSize = Size{25, 25};
    auto shrunk = ImageDecoder::decode(cases[1].data, smallTarget);
    ASSERT_TRUE(shrunk) << shrunk.error().message;
    EXPECT_EQ((*shrunk)->pixelWidth(), 25);
}

TEST(ImageDecoder, GarbageAndTruncatedDataGiveNothing) {
    auto png = *ImageEncoder::png(*gradientImage(20, 20, true));
    auto jpeg = *ImageEncoder::jpeg(*gradientImage(20, 20, false), 0.8);
    auto webp = *ImageEncoder::webp(*gradientImage(20, 20, false), 0.8);
    const Bytes garbage{1, 2, 3, 4, 5};
    EXPECT_EQ(ImageDecoder::sniff(garbage), ImageDecoder::Type::Unknown);
    EXPECT_FALSE(ImageDecoder::decode(garbage));
    EXPECT_FALSE(ImageDecoder::decode(Bytes{}));
    EXPECT_FALSE(ImageDecoder::readMetadata(garbage));
    // The loop goes over pointers so that the JPEG, which is judged differently, can be recognised
    // by its address below.
    for (const Bytes* data : {&png, &jpeg, &webp}) {
        Bytes cut(data->begin(), data->begin() + data->size() / 2);
        // A cut JPEG may still decode partially (libjpeg fills the rest); it must never crash.
        auto image = ImageDecoder::decode(cut).valueOr(nullptr);
        if (data != &jpeg) {
            EXPECT_FALSE(image);
        }
    }
    EXPECT_FALSE(ImageDecoder::decodeFile("/nonexistent/file.png"));
}

TEST(ImageDecoder, FailuresSayWhy) {
    const Bytes garbage{1, 2, 3, 4, 5};
    auto png = *ImageEncoder::png(*gradientImage(20, 20, true));
    Bytes cutPng(png.begin(), png.begin() + png.size() / 2);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
    Bytes svgData(svg.begin(), svg.end());
    const std::string withDoctype = "<!DOCTYPE svg>" + svg;
    ImageDecoder::Options svgAllowed;
    svgAllowed.allowSvg = true;
    struct Case {
        const char* what;
        ImageDecoder::Result result;
        const char* code;
    };
    // Without `allowSvg` an SVG counts as an unknown format, just like garbage. Once allowed, a
    // refused document is "undecodable" instead, because its type was recognised. A valid SVG with
    // a zero width fails on the size alone.
    for (const auto& c :
         {Case{"garbage", ImageDecoder::decode(garbage), "unknown-format"},
          Case{"nothing", ImageDecoder::decode(Bytes{}), "unknown-format"},
          Case{"cut PNG", ImageDecoder::decode(cutPng), "undecodable"},
          Case{"missing file", ImageDecoder::decodeFile("/nonexistent/file.png"), "unreadable-file"},
          Case{"empty size", ImageDecoder::renderSvg(svgData, {0, 10}, {}), "empty-size"},
          Case{"SVG where none is expected", ImageDecoder::decode(svgData), "unknown-format"},
          Case{"SVG refused before drawing",
               ImageDecoder::decode(Bytes(withDoctype.begin(), withDoctype.end()), svgAllowed),
               "undecodable"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.result);
        EXPECT_EQ(c.result.error().code, c.code);
        EXPECT_FALSE(c.result.error().message.empty());
    }
    // The PNG is intact, but the frame decoder takes only GIF and must say that the format is
    // wrong, not that the data is broken.
    EXPECT_EQ(ImageDecoder::decodeGifFrames(png, {}).error().code, "unknown-format");
    // The eight-byte PNG signature is whole, so the type is recognised, but the three bytes after
    // it are too few for even a chunk header. Hence "undecodable" and not "unknown-format".
    const Bytes brokenPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    EXPECT_EQ(ImageDecoder::readMetadata(brokenPng).error().code, "undecodable");
}

namespace {

// A 4000×3000 photo stand-in: smooth colour with a band of fine stripes and a band of noise.
std::shared_ptr<Image> detailedJpegSource() {
    const int w = 4000, h = 3000;
    Bytes px(std::size_t(w) * h * 4);
    std::uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            // Stripes one pixel wide average (230 + 20) / 2 = 125, close to the flat 128 around
            // them. A decoder that shrinks by skipping pixels instead of averaging would turn the
            // band much lighter or darker.
            p[2] = std::uint8_t(y >= 1000 && y < 1400 ? (x % 2 ? 230 : 20) : 128);
            if (y >= 2000 && y < 2400) {
                // The seed is carried from pixel to pixel in row order, so the noise is the same
                // on each run.
                seed = seed * 1664525u + 1013904223u;
                p[2] = std::uint8_t(seed >> 24);
            }
            p[3] = 255;
        }
    return Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px), true);
}

// Averages the gap over all bytes. Both pictures must have the same size, since the loop runs over
// the first and indexes the second with it. Alpha counts too: for opaque pictures it adds nothing,
// so a mean of 2.0 is about 2.7 per colour channel.
double meanDifference(const Image& a, const Image& b) {
    auto ra = a.converted(Image::Format::RGBA8);
    auto rb = b.converted(Image::Format::RGBA8);
    double sum = 0;
    for (std::size_t i = 0; i < ra->pixels().size(); ++i)
        sum += std::abs(int(ra->pixels()[i]) - int(rb->pixels()[i]));
    return sum / double(ra->pixels().size());
}

// The picture shrunk to `w` × `h` with the best filter: the decode-then-scale reference.
std::shared_ptr<Image> scaledReference(const Image& full, int w, int h) {
    Bytes px(std::size_t(w) * h * 4);
    // The context draws straight into `px`, with rows of w × 4 bytes and no padding.
    Context context(px.data(), w, h, w * 4);
    context.setInterpolationQuality(InterpolationQuality::High);
    context.drawImage(full, Rect{0, 0, double(w), double(h)});
    // The format names the layout the context has drawn in. Nothing may be drawn through `context`
    // after this, as its buffer is moved into the image.
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(px), true);
}

} // namespace

TEST(DecodeTarget, JpegShrinksWhileDecodingAndKeepsTheFraming) {
    auto jpeg = ImageEncoder::jpeg(*detailedJpegSource(), 0.9);
    ASSERT_TRUE(jpeg);
    auto full = ImageDecoder::decode(*jpeg).valueOr(nullptr);
    ASSERT_TRUE(full);

    struct Case {
        ImageDecoder::TargetFit fit;
        Size target;
        int width, height;
    };
    // Fill covers the target and Fit stays inside it. For 4000 × 3000 into 300 × 300, Fill scales
    // by 300 / 3000 = 0.1 to 400 × 300, and Fit by 300 / 4000 = 0.075 to 300 × 225.
    for (const Case& c : {Case{ImageDecoder::TargetFit::Fill, {300, 300}, 400, 300},
                          Case{ImageDecoder::TargetFit::Fit, {300, 300}, 300, 225},
                          Case{ImageDecoder::TargetFit::Fit, {1500, 1500}, 1500, 1125}}) {
        ImageDecoder::Report report;
        ImageDecoder::Options options;
        options.targetPixelSize = c.target;
        options.targetFit = c.fit;
        // The peak is checked against four times the result, twice in each direction: 480 000
        // pixels for 400 × 300. Decoding at 1/8 would take 500 × 375 = 187 500, while the whole
        // picture has 12 000 000.
        options.report = &report;
        auto small = ImageDecoder::decode(*jpeg, options).valueOr(nullptr);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->pixelWidth(), c.width);
        EXPECT_EQ(small->pixelHeight(), c.height);
        // DCT scaling decodes at most twice the target across: never the full 12 megapixels.
        EXPECT_LE(report.peakPixelCount, std::uint64_t(4 * c.width * c.height)) << c.width;
        EXPECT_LE(meanDifference(*small, *scaledReference(*full, c.width, c.height)), 2.0) << c.width;
    }
    // A target larger than the picture leaves it whole.
    ImageDecoder::Options larger;
    // Fitting into this target would double the picture, but a pixel image is not enlarged and
    // stays at 4000.
    larger.targetPixelSize = Size{8000, 8000};
    auto whole = ImageDecoder::decode(*jpeg, larger).valueOr(nullptr);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 4000);
}

TEST(DecodeTarget, TargetIsForTheUprightPictureAndTheLimitForWhatIsAllocated) {
    auto stored = gradientImage(400, 200, false);
    auto jpeg = ImageEncoder::jpeg(*stored, 0.9);
    ASSERT_TRUE(jpeg);
    Bytes turned = withExifOrientation(*jpeg, 6); // shown 200 wide, 400 high
    ImageDecoder::Options options;
    // The target is applied after the turn and with the default fit: 200 × 400 into 50 × 50 scales
    // by 1/8 to 25 × 50. Measured on the stored 400 × 200 it would have come out as 50 × 25.
    options.targetPixelSize = Size{50, 50};
    auto upright = ImageDecoder::decode(turned, options).valueOr(nullptr);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelWidth(), 25);
    EXPECT_EQ(upright->pixelHeight(), 50);

    // 80 000 pixels is over a 20 000 limit, but the 1/4 decode (100×50) is within it.
    ImageDecoder::Options limited;
    limited.maxPixelCount = 20'000;
    EXPECT_FALSE(ImageDecoder::decode(*jpeg, limited));
    limited.targetPixelSize = Size{100, 100};
    EXPECT_TRUE(ImageDecoder::decode(*jpeg, limited));

    // Formats that cannot shrink while decoding shrink afterwards.
    auto png = ImageEncoder::png(*stored);
    ImageDecoder::Options fill;
    fill.targetPixelSize = Size{50, 50};
    // To cover 50 × 50, the 400 × 200 picture scales by 50 / 200 to 100 × 50, wider than the
    // target and not cropped.
    fill.targetFit = ImageDecoder::TargetFit::Fill;
    auto pngSmall = ImageDecoder::decode(*png, fill).valueOr(nullptr);
    ASSERT_TRUE(pngSmall);
    EXPECT_EQ(pngSmall->pixelWidth(), 100);
    EXPECT_EQ(pngSmall->pixelHeight(), 50);
    EXPECT_LE(meanDifference(*pngSmall, *scaledReference(*stored, 100, 50)), 2.0);
}

TEST(DecodeTarget, SvgRendersAtTheTargetSize) {
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000" viewBox="0 0 10 10">
  <circle cx="5" cy="5" r="4" fill="#3366cc"/><rect x="1" y="1" width="3" height="2" fill="#cc3300"/>
</svg>)";
    Bytes data(svg.begin(), svg.end());
    ImageDecoder::Options options;
    options.allowSvg = true;
    // The document asks for 2000 × 2000, but the peak count below must be exactly 100 × 100: it is
    // drawn at the target size directly, not drawn large and then shrunk.
    options.targetPixelSize = Size{100, 100};
    ImageDecoder::Report report;
    options.report = &report;
    auto thumbnail = ImageDecoder::decode(data, options).valueOr(nullptr);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelWidth(), 100);
    EXPECT_EQ(thumbnail->pixelHeight(), 100);
    EXPECT_EQ(report.peakPixelCount, 100u * 100u);
    auto rendered = ImageDecoder::renderSvg(data, {100, 100}, {}).valueOr(nullptr);
    ASSERT_TRUE(rendered);
    // Both routes must draw the vector picture at the same final size, so no tolerance is needed
    // here.
    EXPECT_EQ(maxDifference(*thumbnail, *rendered), 0);
    // A small icon is drawn larger for a larger target (it is a vector picture).
    std::string icon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="5"/>)";
    auto big = ImageDecoder::decode(Bytes(icon.begin(), icon.end()), options).valueOr(nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelWidth(), 100);
    // The same options still hold the 100 × 100 target, so 10 × 5 grows tenfold to 100 × 50,
    // unlike the JPEG above, which kept its size.
    EXPECT_EQ(big->pixelHeight(), 50);
}
