// The fast PNG setting compresses bands of rows on several threads and joins them into one zlib
// stream; these pictures are large enough to be cut into several bands.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/RowThreadLimit.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Smooth gradients with grain, and an alpha that runs from clear (0) to opaque across the picture.
std::shared_ptr<Image> grainyPicture(Image::Format format, int w, int h, bool opaque) {
    const int bpp = Image::bytesPerPixel(format);
    Bytes px(std::size_t(w) * h * bpp);
    // A fixed start value gives the same grain on each run, so a failing picture can be made
    // again.
    std::uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits give 0...7, so grain runs from -4 to 3, and the channels of one
            // pixel share it.
            const int grain = int(seed >> 29) - 4;
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * bpp;
            const auto channel = [&](int base) { return std::uint8_t(std::clamp(base + grain, 0, 255)); };
            if (bpp == 1) {
                p[0] = channel(x * 200 / w + 20);
                continue;
            }
            // The ramp fills the middle half of the row: at w = 800 alpha is 0 up to x = 200, (400
            // - 200) * 255 / 400 = 127 at x = 400, and 255 from x = 600 on.
            const std::uint8_t alpha =
                opaque ? 255 : std::uint8_t(std::clamp((x - w / 4) * 255 / (w / 2), 0, 255));
            std::uint8_t r = channel(x * 150 / w + 50), g = channel(y * 150 / h + 50), b = channel(120);
            if (format == Image::Format::BGRA8Premultiplied) {
                // Adding 127 before the division rounds to nearest: blue 120 at alpha 127 is 59.76
                // and becomes 60, not 59.
                p[0] = std::uint8_t((b * alpha + 127) / 255);
                p[1] = std::uint8_t((g * alpha + 127) / 255);
                p[2] = std::uint8_t((r * alpha + 127) / 255);
            } else {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
            p[3] = alpha;
        }
    return Image::fromBuffer(format, w, h, std::move(px), opaque);
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct Stream {
    Bytes inflated;
    bool whole{false}; // ended where the stream ends, its checksum verified by zlib
    // Starts true and is cleared by a chunk that overruns the file or fails its CRC; nothing sets
    // it back.
    bool chunksSound{true};
};

// The IDAT payloads joined and inflated by zlib itself (at most `expected` bytes and one more), every
// chunk's CRC checked on the way.
Stream inflateImageData(const Bytes& png, std::size_t expected) {
    Stream result;
    Bytes joined;
    // Skips the 8-byte PNG signature. Length, type and CRC take 4 bytes each, so fewer than 12
    // left cannot hold a chunk.
    for (std::size_t offset = 8; offset + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(&png[offset]);
        // The claimed length is checked before payload and CRC are touched; reading first could
        // run past the buffer.
        if (offset + 12 + length > png.size()) {
            result.chunksSound = false;
            break;
        }
        const std::uint8_t* type = &png[offset + 4];
        // A PNG chunk's CRC covers its type and payload but not its length field, hence 4 + length
        // bytes from the type on.
        const uLong crc = crc32(0, type, 4 + length);
        if (crc != bigEndian(&png[offset + 8 + length]))
            result.chunksSound = false;
        if (std::memcmp(type, "IDAT", 4) == 0)
            joined.insert(joined.end(), type + 4, type + 4 + length);
        offset += 12 + length;
    }
    z_stream stream{};
    inflateInit(&stream);
    // The spare byte exposes output that is too long: the size then comes out as expected + 1
    // instead of looking right.
    result.inflated.resize(expected + 1);
    stream.next_in = joined.data();
    stream.avail_in = uInt(joined.size());
    stream.next_out = result.inflated.data();
    stream.avail_out = uInt(result.inflated.size());
    // Z_STREAM_END is returned once the Adler-32 has matched, and avail_in == 0 rules out bytes
    // trailing the stream.
    result.whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_in == 0;
    result.inflated.resize(stream.total_out);
    inflateEnd(&stream);
    return result;
}

struct Case {
    const char* name;
    Image::Format format;
    int width, height;
    bool opaque;
    int channels; // what the file stores
};

} // namespace

TEST(PngBands, FastFilesDecodeToTheSamePixelsWhateverTheThreadCount) {
    const Case cases[] = {
        {"translucent RGBA", Image::Format::RGBA8, 800, 700, false, 4},
        {"opaque RGBA stored as RGB", Image::Format::RGBA8, 800, 700, true, 3},
        {"premultiplied BGRA", Image::Format::BGRA8Premultiplied, 800, 700, false, 4},
        {"grey", Image::Format::Gray8, 1500, 800, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = grainyPicture(c.format, c.width, c.height, c.opaque);
        const auto threaded = ImageEncoder::png(*image, {}, ImageEncoder::PngCompression::Fast);
        RowThreadLimit::set(1);
        const auto single = ImageEncoder::png(*image, {}, ImageEncoder::PngCompression::Fast);
        // Set back before the ASSERT below, which leaves the test on failure and would otherwise
        // leave the limit at one thread.
        RowThreadLimit::set(0);
        ASSERT_TRUE(threaded && single);
        // The bands depend on the picture's size only.
        EXPECT_TRUE(*threaded == *single);

        // A filter byte leads each row: the opaque RGBA case has 1 + 800 * 3 = 2401 bytes per row,
        // 1680700 in its 700 rows.
        const std::size_t rowBytes = 1 + std::size_t(c.width) * c.channels;
        const auto stream = inflateImageData(*threaded, rowBytes * c.height);
        EXPECT_TRUE(stream.chunksSound);
        EXPECT_TRUE(stream.whole);
        ASSERT_EQ(stream.inflated.size(), rowBytes * c.height);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(stream.inflated[rowBytes * y], 2) << "row " << y << " is not Up-filtered";

        const auto decoded = ImageDecoder::decode(*threaded).valueOr(nullptr);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->hasAlpha(), c.channels == 4);
        // The reference comes from the picture as given to the encoder, so colour already lost to
        // premultiplying is missing on both sides and does not count as a difference.
        const auto want = c.format == Image::Format::Gray8 ? image : image->converted(Image::Format::RGBA8);
        const auto got = decoded->converted(want->format());
        ASSERT_EQ(got->pixels().size(), want->pixels().size());
        EXPECT_TRUE(std::equal(got->pixels().begin(), got->pixels().end(), want->pixels().begin()));
    }
}

TEST(PngBands, TextChunksComeBeforeTheImageData) {
    ImageMetadata metadata;
    metadata.software = "Corvane";
    metadata.description = "created by Corvane";
    const auto png = ImageEncoder::png(*grainyPicture(Image::Format::RGBA8, 800, 700, false), metadata,
                                       ImageEncoder::PngCompression::Fast);
    ASSERT_TRUE(png);
    const auto read = ImageDecoder::readMetadata(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->software, metadata.software);
    EXPECT_EQ(read->description, metadata.description);
    const std::string text(png->begin(), png->end());
    // A tEXt chunk's keyword follows its type directly, so the two can be searched as one word; a
    // missing chunk gives npos and fails the comparison.
    EXPECT_LT(text.find("tEXtDescription"), text.find("IDAT"));
    // IEND has no payload, so its type and CRC, 4 bytes each, are the last 8 of the file.
    EXPECT_EQ(text.rfind("IEND"), png->size() - 8);
}
