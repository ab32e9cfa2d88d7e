// Hostile pictures, each built here in memory: whatever the file, one call of a decoder entry point costs
// at most a second of CPU and 256 MiB of resident growth, returns under a 1 GiB address-space limit (a
// refused multi-gigabyte request does not pass for cheap) and answers with a picture of bounded size or a
// clear error code. Each call runs in a child process of its own (testkit::measureCall); the figures are
// printed for every row.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/CallCost.h>
#include <testkit/TemporaryFolder.h>

#include <gif_lib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

using namespace gfx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checked only where testkit::callLimitsApply() holds, whereas the growth limit below is checked
// for every call that returned.
constexpr double kMaxCpuSeconds = 1.0;
constexpr std::uint64_t kMaxResidentGrowth = std::uint64_t(256) << 20;
// Thumbnails in the app are asked at this size.
constexpr double kThumbnailSide = 512;

// Takes ints so that numbers and character constants can be listed together without casts; each is
// reduced to its low byte.
void append(Bytes& out, std::initializer_list<int> bytes) {
    for (int byte : bytes)
        out.push_back(std::uint8_t(byte));
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void appendText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// JPEG and PNG store numbers high byte first, RIFF low byte first, hence the two families of
// helpers. 7999 is 0x1f3f and is written here as 1f 3f; bits above the sixteenth are dropped.
void put16BigEndian(Bytes& out, unsigned value) {
    append(out, {int(value >> 8 & 0xff), int(value & 0xff)});
}

void put24LittleEndian(Bytes& out, unsigned value) {
    append(out, {int(value & 0xff), int(value >> 8 & 0xff), int(value >> 16 & 0xff)});
}

void put32LittleEndian(Bytes& out, std::uint32_t value) {
    put24LittleEndian(out, value & 0xffffff);
    out.push_back(std::uint8_t(value >> 24));
}

void put32BigEndian(Bytes& out, std::uint32_t value) {
    put16BigEndian(out, value >> 16);
    put16BigEndian(out, value & 0xffff);
}

// A noisy colour picture standing in for a photo.
std::shared_ptr<Image> noisePicture(int width, int height) {
    Bytes pixels(std::size_t(width) * height * 4);
    // The fixed seed makes the same picture on each run. The top byte of the state is used because
    // the low bits of such a generator repeat after short periods. Every fourth byte is alpha and
    // stays opaque.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = (i % 4 == 3) ? 255 : std::uint8_t(seed >> 24);
    }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// `size` must not exceed data.size(), or the iterator range would run past the end.
Bytes cut(const Bytes& data, std::size_t size) {
    return Bytes(data.begin(), data.begin() + std::ptrdiff_t(size));
}

// JPEG ---------------------------------------------------------------------------------------------------

void jpegSegment(Bytes& out, int marker, const Bytes& body) {
    append(out, {0xff, marker});
    // A JPEG segment length counts its own two bytes but not the marker, so the 65-byte
    // quantisation table is announced as 67.
    put16BigEndian(out, unsigned(body.size() + 2));
    append(out, body);
}

// A JPEG whose scans carry no entropy data: one quantisation table, one-code Huffman tables (every
// coefficient zero), the frame, then `scans` scan headers — for a progressive frame the first is the DC
// scan of every component and the others are AC scans of one component each, all alike. `ended`: an EOI
// follows; otherwise the file stops where its data should begin (a truncated file).
Bytes jpegWithoutData(int width, int height, int components, bool progressive, int scans, bool ended) {
    Bytes out;
    append(out, {0xff, 0xd8});
    // One byte for precision and table number, then 64 steps of 1, which makes 65 bytes.
    Bytes quantisation{0};
    quantisation.resize(65, 1);
    jpegSegment(out, 0xdb, quantisation);
    Bytes frame;
    frame.push_back(8);
    // JPEG states the height before the width, the reverse of this function's parameters.
    put16BigEndian(frame, unsigned(height));
    put16BigEndian(frame, unsigned(width));
    frame.push_back(std::uint8_t(components));
    // Component ids start at 1, and the scan headers below refer to them by the same numbers. The
    // sampling factor 0x11 gives each component the full frame size, and all share quantisation
    // table 0.
    for (int c = 1; c <= components; ++c)
        append(frame, {c, 0x11, 0});
    jpegSegment(out, progressive ? 0xc2 : 0xc0, frame);
    for (int table : {0x00, 0x10}) {
        // A table begins with its class and number (0x00 for DC, 0x10 for AC), then sixteen counts
        // of codes by length: one code of length 1 and none longer. The only symbol, 0, follows,
        // so the body is 18 bytes.
        Bytes huffman{std::uint8_t(table), 1};
        huffman.resize(17, 0);
        huffman.push_back(0);
        jpegSegment(out, 0xc4, huffman);
    }
    for (int scan = 0; scan < scans; ++scan) {
        Bytes header;
        if (scan == 0) {
            header.push_back(std::uint8_t(components));
            for (int c = 1; c <= components; ++c)
                append(header, {c, 0x00});
            // The first scan of a progressive frame covers coefficient 0 alone; a baseline scan
            // has to cover all of 0 to 63.
            append(header, {0, progressive ? 0 : 63, 0});
        } else {
            // Components take turns: with three of them, scans 1, 2 and 3 name components 2, 3 and
            // 1. Each scan covers coefficients 1 to 63 of its whole component again, yet takes
            // only ten bytes of file: marker, length and these six.
            append(header, {1, 1 + scan % components, 0x00, 1, 63, 0});
        }
        jpegSegment(out, 0xda, header);
    }
    if (ended)
        append(out, {0xff, 0xd9});
    return out;
}

Bytes progressiveScans8000Gray() {
    // One DC scan and 999 AC scans of ten bytes each: about 10 KB of file describe a thousand
    // passes over 64 million pixels.
    return jpegWithoutData(8000, 8000, 1, true, 1000, true);
}

Bytes progressiveScans12000Colour() {
    return jpegWithoutData(12000, 12000, 3, true, 1000, true);
}

Bytes progressiveHeader12000() {
    return jpegWithoutData(12000, 12000, 1, true, 1, false);
}

Bytes progressiveHeader60000() {
    // 60000 still fits the 16-bit side of a JPEG frame, so a header of this kind can declare 3.6
    // billion pixels.
    return jpegWithoutData(60000, 60000, 1, true, 1, false);
}

Bytes baselineHeader60000() {
    return jpegWithoutData(60000, 60000, 1, false, 1, false);
}

// A picture a thumbnail is still made of: four times the pixel limit, within the margin of a scaled decode.
Bytes baselineHeader16000Colour() {
    return jpegWithoutData(16000, 16000, 3, false, 1, true);
}

Bytes baselineHeader7000x5700() {
    // 39.9 million pixels, under the limit of 64 million, so the lack of data decides the answer
    // and not the size.
    return jpegWithoutData(7000, 5700, 3, false, 1, false);
}

Bytes photoJpeg() {
    return *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
}

Bytes cutPhotoJpeg() {
    const Bytes jpeg = photoJpeg();
    return cut(jpeg, jpeg.size() / 2);
}

// GIF ----------------------------------------------------------------------------------------------------

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the pointer handed to EGifOpen. The count returned has to equal `length`, since
    // giflib takes a shorter one for a failed write.
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifFrame {
    int left, top, width, height;
    // Pseudo-random indices (incompressible); one colour otherwise.
    bool noise;
};

// Written with giflib's own encoder: a 256-colour screen and its frames.
Bytes gif(int screenWidth, int screenHeight, std::initializer_list<GifFrame> frames) {
    Bytes out;
    int error = 0;
    // The encoder writes into `out` up to the trailer added by EGifCloseFile, so the buffer must
    // outlive the handle and is complete only after the close.
    GifFileType* file = EGifOpen(&out, appendGifBytes, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(file, screenWidth, screenHeight, 8, 0, map);
    // The state runs on across rows and frames, so two noise frames of one file differ.
    std::uint32_t seed = 99;
    for (const GifFrame& frame : frames) {
        // A graphics control extension applies to the image after it, so one is written ahead of
        // each image descriptor. The delay of 10 is in hundredths of a second.
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, false, nullptr);
        // Starts as index 7 throughout. Without noise the same row is written for each line and
        // compresses to very little, which keeps a 65535-pixel-wide picture small as a file.
        std::vector<GifPixelType> row(std::size_t(frame.width), 7);
        for (int y = 0; y < frame.height; ++y) {
            if (frame.noise)
                for (auto& index : row) {
                    seed = seed * 1664525u + 1013904223u;
                    index = GifPixelType(seed >> 24);
                }
            EGifPutLine(file, row.data(), frame.width);
        }
    }
    EGifCloseFile(file, &error);
    // giflib keeps its own copy of the colour map, so this one is still owned here.
    GifFreeMapObject(map);
    return out;
}

Bytes gifScreen7999WithOnePixel() {
    return gif(7999, 7999, {{0, 0, 1, 1, false}});
}

Bytes gif65535x976() {
    // 65535 is the largest width a GIF can state; with 976 lines it makes 63,962,160 pixels, just
    // under the 64 million limit.
    return gif(65535, 976, {{0, 0, 65535, 976, false}});
}

Bytes twoFrameNoiseGif() {
    return gif(64, 64, {{0, 0, 64, 64, true}, {0, 0, 64, 64, true}});
}

// Cut halfway through the second frame's data: the first frame is whole.
Bytes gifCutInSecondFrame() {
    const Bytes whole = twoFrameNoiseGif();
    // Both frames are noise of the same size and compress to about the same length, so three
    // quarters of the file falls inside the second.
    return cut(whole, whole.size() * 3 / 4);
}

// Cut halfway through the first frame's data.
Bytes gifCutInFirstFrame() {
    const Bytes whole = twoFrameNoiseGif();
    return cut(whole, whole.size() / 4);
}

// PNG ----------------------------------------------------------------------------------------------------

void pngChunk(Bytes& out, const char* type, const Bytes& body) {
    put32BigEndian(out, std::uint32_t(body.size()));
    // The CRC covers the type and the body but not the length, so the start is noted once the
    // length has been written.
    const std::size_t start = out.size();
    appendText(out, type);
    append(out, body);
    put32BigEndian(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// A 7999 × 7999 grey PNG whose image data inflates to 16 bytes, far short of its 64 million.
Bytes png7999WithoutData() {
    Bytes out;
    append(out, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    Bytes header;
    put32BigEndian(header, 7999);
    put32BigEndian(header, 7999);
    // Eight bits a sample and colour type 0, grey, without interlacing. Each row would need a
    // filter byte and 7999 samples, 63,992,000 bytes in all.
    append(header, {8, 0, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    const Bytes zeros(16, 0);
    Bytes packed(compressBound(uLong(zeros.size())));
    // Goes in as the room available and comes back as the bytes used; the buffer is then cut to
    // that, so that no spare bytes get into the chunk.
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, zeros.data(), uLong(zeros.size()), 9);
    packed.resize(packedSize);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

// WebP ---------------------------------------------------------------------------------------------------

void webpChunk(Bytes& out, const char* fourcc, const Bytes& payload) {
    appendText(out, fourcc);
    // The stated size leaves out the padding byte, which RIFF wants after an odd payload so that
    // the next chunk starts at an even offset.
    put32LittleEndian(out, std::uint32_t(payload.size()));
    append(out, payload);
    if (payload.size() % 2)
        out.push_back(0);
}

Bytes riffWebp(const Bytes& chunks) {
    Bytes out;
    appendText(out, "RIFF");
    // The RIFF size counts the four letters "WEBP" and the chunks, but not the eight bytes of
    // "RIFF" and the size itself.
    put32LittleEndian(out, std::uint32_t(chunks.size() + 4));
    appendText(out, "WEBP");
    append(out, chunks);
    return out;
}

// An animation on a 7999 × 7999 canvas whose only frame is one lossless pixel.
Bytes animatedWebpOnePixelOn7999() {
    const std::uint8_t pixel[4] = {200, 100, 50, 255};
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &encoded);
    // The encoder writes "RIFF", size, "WEBP", "VP8L", size, payload.
    const Bytes lossless(encoded + 20, encoded + size);
    // Memory from the encoder has to go back through WebPFree; the payload was copied just before.
    WebPFree(encoded);

    Bytes chunks;
    Bytes header{0x02, 0, 0, 0}; // animation
    // Canvas and frame sides are stored less one, in 24 bits each.
    put24LittleEndian(header, 7999 - 1);
    put24LittleEndian(header, 7999 - 1);
    webpChunk(chunks, "VP8X", header);
    // Four bytes of background colour and a two-byte loop count; a count of 0 repeats without end.
    webpChunk(chunks, "ANIM", Bytes{0, 0, 0, 0, 0, 0});
    Bytes frame;
    // The frame header is 16 bytes: x, y, width less one, height less one and the duration in
    // milliseconds at three bytes each, then a byte of flags. The VP8L chunk is nested behind it
    // in the same payload.
    put24LittleEndian(frame, 0);
    put24LittleEndian(frame, 0);
    put24LittleEndian(frame, 1 - 1);
    put24LittleEndian(frame, 1 - 1);
    put24LittleEndian(frame, 100);
    frame.push_back(0);
    webpChunk(frame, "VP8L", lossless);
    webpChunk(chunks, "ANMF", frame);
    return riffWebp(chunks);
}

Bytes cutPhotoWebp() {
    const Bytes webp = *ImageEncoder::webp(*noisePicture(64, 64), 0.9);
    return cut(webp, webp.size() / 2);
}

// The calls -------------------------------------------------------------------------------------------

enum class Entry { Decode, TargetFit, TargetFill, File, GifFrames };

struct Row {
    const char* name;
    // A function rather than the bytes, so that the picture is made in the child process, ahead of
    // the measured call.
    Bytes (*build)();
    // An error code, or what was decoded: "W×H" ("N frames W×H" for GIF frames).
    const char* expected;
    bool requireComplete{false};
    // For decodeFile: this many zero bytes follow the data, as a hole in the file.
    std::uint64_t sparseTail{0};
};

std::string sizeOf(const Image& image) {
    return std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight());
}

// Turns each outcome into one string, which is how it is carried back from the child process and
// compared with Row::expected. `data` is ignored for Entry::File and `file` for the other entries.
std::string call(Entry entry, const Row& row, std::span<const std::uint8_t> data,
                 const std::filesystem::path& file) {
    ImageDecoder::Options options;
    options.requireComplete = row.requireComplete;
    if (entry == Entry::TargetFit || entry == Entry::TargetFill) {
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
    auto image =
        entry == Entry::File ? ImageDecoder::decodeFile(file, options) : ImageDecoder::decode(data, options);
    return image ? sizeOf(**image) : image.error().code;
}

void expectEachWithinBudget(Entry entry, std::initializer_list<Row> rows) {
    const testkit::TemporaryFolder folder;
    const std::filesystem::path file = folder / "picture";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled in the child process only. The parent's vector stays empty, so after the call
        // nothing but `cost` tells what happened.
        Bytes data;
        // Built in the child, outside the measure.
        auto prepare = [&] {
            data = row.build();
            if (entry != Entry::File)
                return;
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before resize_file extends it. Otherwise a late flush could follow the resize.
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
            std::filesystem::resize_file(file, data.size() + row.sparseTail);
        };
        const testkit::CallCost cost =
            testkit::measureCall(prepare, [&] { return call(entry, row, data, file); });
        std::printf("[ cost     ] %-58s %s cpu %.2f s, +%llu MB: %s\n", row.name,
                    cost.returned ? "returned," : cost.ending.c_str(), cost.cpuSeconds,
                    static_cast<unsigned long long>(cost.residentGrowth >> 20), cost.answer.c_str());
        // Ends the whole table at the first call that did not return, as there is no answer to
        // compare.
        ASSERT_TRUE(cost.returned) << cost.ending;
        EXPECT_EQ(cost.answer, row.expected);
        EXPECT_LE(cost.residentGrowth, kMaxResidentGrowth);
        if (testkit::callLimitsApply()) {
            EXPECT_LE(cost.cpuSeconds, kMaxCpuSeconds);
        }
    }
}

TEST(HostileDecode, Decode) {
    // The half photo is listed twice to show what requireComplete changes: "truncated" with it, a
    // 64x64 picture without. For a one-pixel frame on a large canvas the answer is the size of the
    // frame, not of the canvas.
    expectEachWithinBudget(
        Entry::Decode,
        {
            {"progressive JPEG 8000x8000, 1000 scans", progressiveScans8000Gray, "too-large"},
            {"progressive JPEG header 60000x60000", progressiveHeader60000, "too-large"},
            {"animated WebP, 1x1 frame on a 7999x7999 canvas", animatedWebpOnePixelOn7999, "1x1"},
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1x1"},
            {"PNG 7999x7999 with 16 bytes of image data", png7999WithoutData, "undecodable"},
            {"JPEG 7000x5700 cut before its data, complete required", baselineHeader7000x5700, "truncated",
             true},
            {"photo JPEG cut in half, complete required", cutPhotoJpeg, "truncated", true},
            {"photo JPEG cut in half", cutPhotoJpeg, "64x64"},
            {"GIF cut in its first frame, complete required", gifCutInFirstFrame, "truncated", true},
            {"photo WebP cut in half, complete required", cutPhotoWebp, "truncated", true},
        });
}

TEST(HostileDecode, TargetFit) {
    // The target only reduces: the 16000 × 16000 picture comes back as 512x512, while one-pixel
    // pictures stay 1x1.
    expectEachWithinBudget(
        Entry::TargetFit,
        {
            {"progressive JPEG 8000x8000, 1000 scans", progressiveScans8000Gray, "too-large"},
            {"progressive JPEG 12000x12000 colour, 1000 scans", progressiveScans12000Colour, "too-large"},
            {"progressive JPEG header 12000x12000", progressiveHeader12000, "too-large"},
            {"progressive JPEG header 60000x60000", progressiveHeader60000, "too-large"},
            {"baseline JPEG header 60000x60000", baselineHeader60000, "too-large"},
            {"baseline JPEG 16000x16000 colour without data", baselineHeader16000Colour, "512x512"},
            {"animated WebP, 1x1 frame on a 7999x7999 canvas", animatedWebpOnePixelOn7999, "1x1"},
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1x1"},
            {"PNG 7999x7999 with 16 bytes of image data", png7999WithoutData, "undecodable"},
        });
}

TEST(HostileDecode, TargetFill) {
    // Filling 512 × 512 would ask for a width of about 512 * 65535 / 976 = 34,379. The answer is
    // held to 2048, a scale of about 1/32, and 976 / 32 = 30.5 becomes 31 lines.
    expectEachWithinBudget(Entry::TargetFill,
                           {
                               {"GIF 65535x976", gif65535x976, "2048x31"},
                               {"baseline JPEG header 60000x60000", baselineHeader60000, "too-large"},
                           });
}

TEST(HostileDecode, DecodeFile) {
    // The tail lies behind a complete JPEG, so the length of the file alone decides the first row;
    // the second passes the same picture without it.
    expectEachWithinBudget(Entry::File, {
                                            {"JPEG 64x64 followed by 1 GiB", photoJpeg, "too-large-file",
                                             false, std::uint64_t(1) << 30},
                                            {"JPEG 64x64", photoJpeg, "64x64"},
                                        });
}

TEST(HostileDecode, GifFrames) {
    // Frames that are whole before the cut are still given, here one of two, unless a complete
    // file is required.
    expectEachWithinBudget(
        Entry::GifFrames,
        {
            {"GIF, 1x1 frame on a 7999x7999 screen", gifScreen7999WithOnePixel, "1 frames 1x1"},

            {"GIF cut in its second frame, complete required", gifCutInSecondFrame, "truncated", true},
            {"GIF cut in its second frame", gifCutInSecondFrame, "1 frames 64x64"},
        });
}

} // namespace
