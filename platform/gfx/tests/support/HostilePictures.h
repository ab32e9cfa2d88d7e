#pragma once

// Pictures whose headers promise more than their data holds, built byte by byte (or with the format
// libraries' own encoders) for the decoders' limit tests, independently of the code under test.
#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <gif_lib.h>
#include <webp/encode.h>
#include <zlib.h>
// jpeglib.h needs <cstdio> first.
#include <cstdio>
#include <jpeglib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace gfx::hostile {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::initializer_list<int> bytes) {
    for (int byte : bytes)
        out.push_back(std::uint8_t(byte));
}

inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline void appendText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

inline void put16BigEndian(Bytes& out, unsigned value) {
    append(out, {int(value >> 8 & 0xff), int(value & 0xff)});
}

inline void put32BigEndian(Bytes& out, std::uint32_t value) {
    put16BigEndian(out, value >> 16);
    put16BigEndian(out, value & 0xffff);
}

inline void put24LittleEndian(Bytes& out, unsigned value) {
    append(out, {int(value & 0xff), int(value >> 8 & 0xff), int(value >> 16 & 0xff)});
}

inline void put32LittleEndian(Bytes& out, std::uint32_t value) {
    put24LittleEndian(out, value & 0xffffff);
    out.push_back(std::uint8_t(value >> 24));
}

inline Bytes cut(const Bytes& data, std::size_t size) {
    return Bytes(data.begin(), data.begin() + std::ptrdiff_t(size));
}

// A noisy opaque colour picture standing in for a photo.
inline std::shared_ptr<Image> noisePicture(int width, int height) {
    Bytes pixels(std::size_t(width) * height * 4);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = (i % 4 == 3) ? 255 : std::uint8_t(seed >> 24);
    }
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels), true);
}

// JPEG ---------------------------------------------------------------------------------------------------

inline void jpegSegment(Bytes& out, int marker, const Bytes& body) {
    append(out, {0xff, marker});
    put16BigEndian(out, unsigned(body.size() + 2));
    append(out, body);
}

// A JPEG whose scans carry no entropy data: one quantisation table, one-code Huffman tables (every
// coefficient zero), the frame (components not subsampled), then `scans` scan headers — for a progressive
// frame the first is the DC scan of every component and the others are AC scans of one component each,
// all alike. `ended`: an EOI follows; otherwise the file stops where its data should begin (a truncated
// file). `afterFirstScan` is put between the first scan header and the next marker.
inline Bytes jpegWithoutData(int width, int height, int components, bool progressive, int scans, bool ended,
                             const Bytes& afterFirstScan = {}) {
    Bytes out;
    append(out, {0xff, 0xd8});
    Bytes quantisation{0};
    quantisation.resize(65, 1);
    jpegSegment(out, 0xdb, quantisation);
    Bytes frame;
    frame.push_back(8);
    put16BigEndian(frame, unsigned(height));
    put16BigEndian(frame, unsigned(width));
    frame.push_back(std::uint8_t(components));
    for (int c = 1; c <= components; ++c)
        append(frame, {c, 0x11, 0});
    jpegSegment(out, progressive ? 0xc2 : 0xc0, frame);
    for (int table : {0x00, 0x10}) {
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
            append(header, {0, progressive ? 0 : 63, 0});
        } else {
            append(header, {1, 1 + scan % components, 0x00, 1, 63, 0});
        }
        jpegSegment(out, 0xda, header);
        if (scan == 0)
            append(out, afterFirstScan);
    }
    if (ended)
        append(out, {0xff, 0xd9});
    return out;
}

// Bits written most significant first into entropy-coded data, an FF byte followed by a stuffed zero.
class JpegBitWriter {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_byte = std::uint8_t(m_byte << 1 | (value >> i & 1));
            if (++m_bits == 8)
                flush();
        }
    }
    // Padded with one bits to a whole byte.
    Bytes finish() {
        while (m_bits != 0)
            put(1, 1);
        return std::move(m_out);
    }

private:
    void flush() {
        m_out.push_back(m_byte);
        if (m_byte == 0xff)
            m_out.push_back(0);
        m_byte = 0;
        m_bits = 0;
    }
    Bytes m_out;
    std::uint8_t m_byte{0};
    int m_bits{0};
};

// A grey progressive JPEG that makes its decoder visit every block in every scan at the highest cost a
// few bytes buy: a DC scan (one bit a block), then `more` scans over all the blocks again, each either a
// DC scan or an AC refinement scan of coefficients 1 to 63 (a run of end-of-band codes of 32,767 blocks,
// so that each block's 63 coefficients are looked at).
enum class JpegRun { Dc, Refinement };
inline Bytes jpegOfRuns(int width, int height, JpegRun kind, int more) {
    Bytes out;
    append(out, {0xff, 0xd8});
    Bytes quantisation{0};
    quantisation.resize(65, 1);
    jpegSegment(out, 0xdb, quantisation);
    Bytes frame{8};
    put16BigEndian(frame, unsigned(height));
    put16BigEndian(frame, unsigned(width));
    append(frame, {1, 1, 0x11, 0});
    jpegSegment(out, 0xc2, frame);
    // One code, "0", in each table: a DC difference of size 0, and an AC end-of-band run of 2^14 and
    // 14 more bits.
    for (auto [table, symbol] : {std::pair{0x00, 0x00}, std::pair{0x10, 0xe0}}) {
        Bytes huffman{std::uint8_t(table), 1};
        huffman.resize(17, 0);
        huffman.push_back(std::uint8_t(symbol));
        jpegSegment(out, 0xc4, huffman);
    }
    const std::uint64_t blocks = std::uint64_t((width + 7) / 8) * std::uint64_t((height + 7) / 8);
    JpegBitWriter dc;
    for (std::uint64_t b = 0; b < blocks; ++b)
        dc.put(0, 1);
    const Bytes dcData = dc.finish();
    JpegBitWriter runs;
    for (std::uint64_t covered = 0; covered < blocks; covered += 32767) {
        runs.put(0, 1);
        runs.put(0x3fff, 14);
    }
    const Bytes runData = runs.finish();
    jpegSegment(out, 0xda, {1, 1, 0x00, 0, 0, 0});
    append(out, dcData);
    for (int scan = 0; scan < more; ++scan) {
        if (kind == JpegRun::Dc) {
            jpegSegment(out, 0xda, {1, 1, 0x00, 0, 0, 0});
            append(out, dcData);
        } else {
            jpegSegment(out, 0xda, {1, 1, 0x00, 1, 63, 0x10});
            append(out, runData);
        }
    }
    append(out, {0xff, 0xd9});
    return out;
}

// Rows of `width` × `height` pixels of `components` samples in `space` (`stride` bytes apart) encoded by
// libjpeg at quality 90: with `script`, in its scans; with `progressive` alone, in libjpeg's own
// progression; otherwise as a baseline file.
inline Bytes libjpegEncode(const std::uint8_t* pixels, int width, int height, int components,
                           J_COLOR_SPACE space, std::size_t stride, const std::vector<jpeg_scan_info>& script,
                           bool progressive, bool arithmetic = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.optimize_coding = TRUE;
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    } else if (progressive) {
        jpeg_simple_progression(&info);
    }
    if (arithmetic) {
        info.arith_code = TRUE;
        info.optimize_coding = FALSE;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A grey photo-like `width` × `height` picture (a gradient with a little noise): with `scans` 1, a
// baseline file; otherwise a progressive one of the DC scan and `scans` - 1 bands of the AC coefficients
// 1 to 63, without successive approximation, which holds the very coefficients of the baseline file.
inline Bytes greyPhotoJpeg(int width, int height, int scans) {
    Bytes pixels(std::size_t(width) * std::size_t(height));
    std::uint32_t seed = 777;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint8_t((x + y) * 160 / (width + height) + (seed >> 29));
        }
    std::vector<jpeg_scan_info> script;
    if (scans > 1) {
        script.push_back({1, {0}, 0, 0, 0, 0});
        const int bands = scans - 1;
        for (int band = 0; band < bands; ++band)
            script.push_back({1, {0}, 1 + 63 * band / bands, 63 * (band + 1) / bands, 0, 0});
    }
    return libjpegEncode(pixels.data(), width, height, 1, JCS_GRAYSCALE, std::size_t(width), script, false);
}

// A small photo-like picture (`components` 1 or 3) as libjpeg writes it: baseline (4:2:0 for colour),
// progressive in libjpeg's own progression, or arithmetic-coded.
enum class JpegCoding { Baseline, Progressive, Arithmetic };
inline Bytes smallPhotoJpeg(int components, JpegCoding coding, int side = 64) {
    Bytes pixels(std::size_t(side) * std::size_t(side) * std::size_t(components));
    std::uint32_t seed = 4242;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = std::uint8_t(i / std::size_t(components) % std::size_t(side) * 3 + (seed >> 28));
    }
    return libjpegEncode(pixels.data(), side, side, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                         std::size_t(side) * std::size_t(components), {}, coding == JpegCoding::Progressive,
                         coding == JpegCoding::Arithmetic);
}

// Where the first marker `code` stands in `jpeg` (its FF), walking the segments from the start of the
// image up to the first scan header; the data's size when there is none.
inline std::size_t findJpegMarker(const Bytes& jpeg, int code) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xff) {
        if (jpeg[at + 1] == code)
            return at;
        if (jpeg[at + 1] == 0xda)
            break;
        at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    return jpeg.size();
}

inline std::size_t jpegMarkerAt(const Bytes& jpeg, int code) {
    const std::size_t at = findJpegMarker(jpeg, code);
    if (at == jpeg.size())
        throw std::runtime_error("no such JPEG marker before the scan data");
    return at;
}

// The segment (marker, length and body) that starts at `at`.
inline Bytes jpegSegmentAt(const Bytes& jpeg, std::size_t at) {
    const std::size_t length = std::size_t(jpeg.at(at + 2)) << 8 | jpeg.at(at + 3);
    return Bytes(jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + 2 + length));
}

inline void insertAt(Bytes& out, std::size_t at, const Bytes& more) {
    out.insert(out.begin() + std::ptrdiff_t(at), more.begin(), more.end());
}

// Every segment of marker `code` before the scan data taken out.
inline Bytes withoutJpegSegments(Bytes jpeg, int code) {
    for (std::size_t at = findJpegMarker(jpeg, code); at != jpeg.size(); at = findJpegMarker(jpeg, code))
        jpeg.erase(jpeg.begin() + std::ptrdiff_t(at),
                   jpeg.begin() + std::ptrdiff_t(at + jpegSegmentAt(jpeg, at).size()));
    return jpeg;
}

// `jpeg` with its frame marker (SOF0 or SOF2) made arithmetic-coded (SOF9 or SOF10): the same headers.
inline Bytes withArithmeticFrame(Bytes jpeg) {
    const std::size_t baseline = findJpegMarker(jpeg, 0xc0);
    const std::size_t at = baseline != jpeg.size() ? baseline : jpegMarkerAt(jpeg, 0xc2);
    jpeg[at + 1] = std::uint8_t(jpeg[at + 1] == 0xc0 ? 0xc9 : 0xca);
    return jpeg;
}

// Small photos changed in one place, each a kind of header libjpeg refuses: before the picture's first
// row (at any size), or only after its last (a second scan of a single-scan picture, a marker it does
// not take after the scan data).
inline Bytes jpegWithSecondFrameHeader() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    const std::size_t at = jpegMarkerAt(jpeg, 0xc0);
    insertAt(jpeg, at, jpegSegmentAt(jpeg, at));
    return jpeg;
}

inline Bytes jpegScanNamingComponent9() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    jpeg[jpegMarkerAt(jpeg, 0xda) + 5] = 9; // after the marker, length and count: the first component
    return jpeg;
}

inline Bytes jpegWithRepeatedScan() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    const std::size_t at = jpegMarkerAt(jpeg, 0xda);
    insertAt(jpeg, jpeg.size() - 2, Bytes(jpeg.begin() + std::ptrdiff_t(at), jpeg.end() - 2));
    return jpeg;
}

inline Bytes jpegWithReservedMarkerAfterItsScan() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    insertAt(jpeg, jpeg.size() - 2, {0xff, 0x02});
    return jpeg;
}

inline Bytes jpegWithReservedMarkerBeforeItsScan() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    insertAt(jpeg, jpegMarkerAt(jpeg, 0xda), {0xff, 0x02, 0x00, 0x02});
    return jpeg;
}

inline Bytes jpegWithoutQuantisationTables() {
    return withoutJpegSegments(smallPhotoJpeg(3, JpegCoding::Baseline), 0xdb);
}

// Without Huffman tables: libjpeg makes up its standard ones for a sequential picture, not a progressive.
inline Bytes baselineJpegWithoutHuffmanTables() {
    return withoutJpegSegments(smallPhotoJpeg(3, JpegCoding::Baseline), 0xc4);
}

inline Bytes progressiveJpegWithoutHuffmanTables() {
    return withoutJpegSegments(smallPhotoJpeg(3, JpegCoding::Progressive), 0xc4);
}

// Luma sampled 3 × 1 and chroma 2 × 1: chroma's ratio to luma is not a whole number.
inline Bytes jpegSampled3x1And2x1() {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    const std::size_t components = jpegMarkerAt(jpeg, 0xc0) + 10; // marker, length, precision, size, count
    jpeg[components + 1] = 0x31;
    jpeg[components + 4] = 0x21;
    jpeg[components + 7] = 0x21;
    return jpeg;
}

// A progressive grey photo whose first scan (its DC scan) leaves out 14 bits.
inline Bytes progressiveJpegLeavingOut14Bits() {
    Bytes jpeg = smallPhotoJpeg(1, JpegCoding::Progressive);
    const std::size_t at = jpegMarkerAt(jpeg, 0xda);
    jpeg[at + 5 + 2 * std::size_t(jpeg[at + 4]) + 2] = 0x0e; // after the components, Ss and Se: Ah and Al
    return jpeg;
}

// A photo with `count` comment segments before its frame, as libjpeg steps over them.
inline Bytes jpegWithSegmentsBeforeItsFrame(int count) {
    Bytes jpeg = smallPhotoJpeg(3, JpegCoding::Baseline);
    Bytes comments;
    for (int i = 0; i < count; ++i)
        jpegSegment(comments, 0xfe, {'n', 'o', 't', 'e'});
    insertAt(jpeg, 2, comments);
    return jpeg;
}

// GIF ----------------------------------------------------------------------------------------------------

inline int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifFrame {
    int left, top, width, height;
    // Pseudo-random indices (incompressible); index 7 everywhere otherwise.
    bool noise{false};
    bool interlaced{false};
};

// Colour `index` of the GIFs' 256-colour table, as red, green, blue.
inline GifColorType gifColour(int index) {
    return {GifByteType(index), GifByteType(255 - index), GifByteType(index / 2)};
}

// Written with giflib's own encoder: a 256-colour screen and its frames, drawn over each other.
inline Bytes gif(int screenWidth, int screenHeight, std::initializer_list<GifFrame> frames) {
    Bytes out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, appendGifBytes, &error);
    if (!file)
        throw std::runtime_error("EGifOpen failed");
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = gifColour(i);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(file, screenWidth, screenHeight, 8, 0, map);
    for (const GifFrame& frame : frames) {
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(file, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr);
        // Row y's indices depend on y alone, so interlaced and plain frames show the same picture.
        auto rowOf = [&](int y, std::vector<GifPixelType>& row) {
            std::uint32_t seed = 99 + std::uint32_t(y) * 7919u;
            for (auto& index : row) {
                seed = seed * 1664525u + 1013904223u;
                index = frame.noise ? GifPixelType(seed >> 24) : 7;
            }
        };
        std::vector<GifPixelType> row(std::size_t(frame.width));
        std::vector<int> order;
        if (frame.interlaced) {
            constexpr int start[] = {0, 4, 2, 1};
            constexpr int step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < frame.height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            rowOf(y, row);
            EGifPutLine(file, row.data(), frame.width);
        }
    }
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

// `gif` with `bytes` more image data in full sub-blocks after its last frame's own, past that frame's end
// code: readers skip them, but they count as the frame's data.
inline Bytes withUnusedImageData(const Bytes& gif, std::size_t bytes) {
    auto colourTableBytes = [](std::uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
    auto skipSubBlocks = [&](std::size_t at) {
        while (at < gif.size() && gif[at] != 0)
            at += 1 + gif[at];
        return at; // at the terminating empty block
    };
    std::size_t at = 13 + colourTableBytes(gif.at(10));
    std::size_t lastFrameEnd = 0;
    while (at < gif.size() && gif[at] != 0x3b) {
        if (gif[at] == 0x21) {
            at = skipSubBlocks(at + 2) + 1;
        } else if (gif[at] == 0x2c) {
            lastFrameEnd = skipSubBlocks(at + 10 + colourTableBytes(gif.at(at + 9)) + 1);
            at = lastFrameEnd + 1;
        } else {
            throw std::runtime_error("not a GIF block");
        }
    }
    if (lastFrameEnd == 0)
        throw std::runtime_error("a GIF without frames");
    Bytes unused;
    for (std::size_t i = 0; i < bytes; i += 255) {
        unused.push_back(255);
        unused.insert(unused.end(), 255, std::uint8_t(i / 255));
    }
    Bytes out(gif.begin(), gif.begin() + std::ptrdiff_t(lastFrameEnd));
    append(out, unused);
    out.insert(out.end(), gif.begin() + std::ptrdiff_t(lastFrameEnd), gif.end());
    return out;
}

// PNG ----------------------------------------------------------------------------------------------------

inline void pngChunk(Bytes& out, const char* type, const Bytes& body) {
    put32BigEndian(out, std::uint32_t(body.size()));
    const std::size_t start = out.size();
    appendText(out, type);
    append(out, body);
    put32BigEndian(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// An 8-bit grey PNG whose image data is `dataBytes` zero bytes deflated at zlib's best: black rows of
// "None" filter while they last (the whole picture takes height × (width + 1)).
inline Bytes greyPng(std::uint32_t width, std::uint32_t height, std::size_t dataBytes) {
    Bytes out;
    append(out, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    Bytes header;
    put32BigEndian(header, width);
    put32BigEndian(header, height);
    append(header, {8, 0, 0, 0, 0});
    pngChunk(out, "IHDR", header);
    const Bytes zeros(dataBytes, 0);
    Bytes packed(compressBound(uLong(zeros.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, zeros.data(), uLong(zeros.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    packed.resize(packedSize);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

// WebP ---------------------------------------------------------------------------------------------------

inline void webpChunk(Bytes& out, const char* fourcc, const Bytes& payload) {
    appendText(out, fourcc);
    put32LittleEndian(out, std::uint32_t(payload.size()));
    append(out, payload);
    if (payload.size() % 2)
        out.push_back(0);
}

struct WebpFrame {
    int x, y, width, height; // x and y even, as the format stores them halved
    std::uint8_t red, green, blue, alpha;
};

// A lossless bitstream (the VP8L chunk's payload) of a plain `frame`, from libwebp's encoder.
inline Bytes losslessPayload(const WebpFrame& frame) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < frame.width * frame.height; ++i)
        pixels.insert(pixels.end(), {frame.red, frame.green, frame.blue, frame.alpha});
    std::uint8_t* encoded = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(pixels.data(), frame.width, frame.height, frame.width * 4, &encoded);
    // "RIFF", size, "WEBP", then the one chunk: "VP8L", size, payload.
    if (size < 20 || std::memcmp(encoded + 12, "VP8L", 4) != 0) {
        WebPFree(encoded);
        throw std::runtime_error("the lossless encoder wrote something else");
    }
    const std::uint32_t payloadSize = std::uint32_t(encoded[16]) | std::uint32_t(encoded[17]) << 8 |
                                      std::uint32_t(encoded[18]) << 16 | std::uint32_t(encoded[19]) << 24;
    Bytes payload(encoded + 20, encoded + 20 + payloadSize);
    WebPFree(encoded);
    return payload;
}

// An animation on a `canvasWidth` × `canvasHeight` canvas whose frames are plain lossless pictures.
inline Bytes animatedWebp(int canvasWidth, int canvasHeight, std::initializer_list<WebpFrame> frames) {
    Bytes chunks;
    Bytes header{0x12, 0, 0, 0}; // animation, alpha
    put24LittleEndian(header, unsigned(canvasWidth - 1));
    put24LittleEndian(header, unsigned(canvasHeight - 1));
    webpChunk(chunks, "VP8X", header);
    webpChunk(chunks, "ANIM", Bytes{0, 0, 0, 0, 0, 0});
    for (const WebpFrame& f : frames) {
        Bytes frame;
        put24LittleEndian(frame, unsigned(f.x / 2));
        put24LittleEndian(frame, unsigned(f.y / 2));
        put24LittleEndian(frame, unsigned(f.width - 1));
        put24LittleEndian(frame, unsigned(f.height - 1));
        put24LittleEndian(frame, 100); // milliseconds
        frame.push_back(0);            // blended, not disposed
        webpChunk(frame, "VP8L", losslessPayload(f));
        webpChunk(chunks, "ANMF", frame);
    }
    Bytes out;
    appendText(out, "RIFF");
    put32LittleEndian(out, std::uint32_t(chunks.size() + 4));
    appendText(out, "WEBP");
    append(out, chunks);
    return out;
}

} // namespace gfx::hostile
