/*
 * Decodes WebP data to an image, reads its EXIF metadata and encodes images back, using libwebp.
 * Decoding checks the header, the size limit and the chunk layout before it allocates pixels, then
 * takes either the still or the animated path. Both paths end in the same steps: EXIF is read, the
 * picture is turned upright and the requested scale is set. Encoding compresses the pixels first
 * and adds EXIF by wrapping the result in a second container pass.
 */
#include "Codecs.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx::codec {

namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Leaves `metadata` untouched when the container can't be parsed or has no EXIF chunk.
void readChunks(Data data, ImageMetadata& metadata) {
    WebPData webp{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&webp));
    if (!demux)
        return;
    WebPChunkIterator chunk;
    // Chunk numbers start at 1, so this asks for the first EXIF chunk. The iterator is released
    // only after a successful get, once its bytes have been read.
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        readExif(Data(chunk.chunk.bytes, chunk.chunk.size), metadata);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// The animation decoder composes frames onto the full canvas, so the result has the canvas size
// even when the first frame covers only part of it.
std::shared_ptr<Image> decodeAnimatedFirstFrame(Data data) {
    WebPData webp{data.data(), data.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&webp, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
        return nullptr;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        return nullptr;
    // `frame` points into memory owned by the decoder, which is freed on return.
    return Image::fromPixels(Image::Format::RGBA8, int(info.canvas_width), int(info.canvas_height),
                             Data(frame, std::size_t(info.canvas_width) * info.canvas_height * 4));
}

// Every chunk after the RIFF header ("RIFF", size, "WEBP") has to fit in the data, and an image
// chunk (VP8, VP8L, or an animation frame) has to be among them, before the canvas is allocated:
// the header alone can name a 16383 × 16383 canvas.
bool imageChunksFit(Data data) {
    constexpr std::size_t riffHeader = 12;
    constexpr std::size_t chunkHeader = 8;
    if (data.size() < riffHeader)
        return false;
    bool sawImage = false;
    std::size_t offset = riffHeader;
    while (data.size() - offset >= chunkHeader) {
        const std::uint8_t* p = data.data() + offset;
        const std::uint32_t size = std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 |
                                   std::uint32_t(p[6]) << 16 | std::uint32_t(p[7]) << 24;
        // The loop condition guarantees eight bytes for the chunk header, so this subtraction
        // can't wrap below zero.
        if (size > data.size() - offset - chunkHeader)
            return false;
        sawImage = sawImage || std::memcmp(p, "VP8 ", 4) == 0 || std::memcmp(p, "VP8L", 4) == 0 ||
                   std::memcmp(p, "ANMF", 4) == 0;
        // Chunks are padded to an even length: a payload of 5 bytes at offset 12 moves the offset
        // by 8 + 5 + 1 to 26.
        offset += chunkHeader + size + (size & 1);
        // A last chunk without its padding byte leaves the offset one past the end, where the
        // unsigned subtraction in the loop condition would wrap.
        if (offset >= data.size())
            break;
    }
    return sawImage;
}

} // namespace

std::shared_ptr<Image> decodeWebp(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return nullptr;
    // A negative side counts as 0 instead of wrapping to a huge unsigned number.
    if (!allowedSize(options, std::uint64_t(std::max(features.width, 0)),
                     std::uint64_t(std::max(features.height, 0))) ||
        !imageChunksFit(data))
        return nullptr;
    std::shared_ptr<Image> image;
    if (features.has_animation) {
        image = decodeAnimatedFirstFrame(data);
    } else {
        const std::size_t stride = std::size_t(features.width) * 4;
        Bytes pixels(stride * features.height);
        if (features.has_alpha) {
            if (!WebPDecodeRGBAInto(data.data(), data.size(), pixels.data(), pixels.size(), int(stride)))
                return nullptr;
            image =
                Image::fromBuffer(Image::Format::RGBA8, features.width, features.height, std::move(pixels));
        } else {
            // Without alpha every pixel is opaque, so straight and premultiplied values are the
            // same and the premultiplied format fits as it is.
            if (!WebPDecodeBGRAInto(data.data(), data.size(), pixels.data(), pixels.size(), int(stride)))
                return nullptr;
            image = Image::fromBuffer(Image::Format::BGRA8Premultiplied, features.width, features.height,
                                      std::move(pixels), true);
        }
    }
    if (!image)
        return nullptr;
    ImageMetadata found;
    readChunks(data, found);
    static constexpr Image::Orientation byExif[] = {
        Image::Orientation::Up,           Image::Orientation::Up,
        Image::Orientation::UpMirrored,   Image::Orientation::Down,
        Image::Orientation::DownMirrored, Image::Orientation::LeftMirrored,
        Image::Orientation::Right,        Image::Orientation::RightMirrored,
        Image::Orientation::Left,
    };
    const int exifOrientation = found.exifOrientation.value_or(1);
    // A missing tag, 1 and values outside the table leave the pixels alone. A value of 6 selects
    // Right, and normalizing then turns the picture upright.
    if (exifOrientation > 1 && exifOrientation <= 8)
        image = image->withScale(1, byExif[exifOrientation])->normalizedOrientation();
    if (metadata)
        *metadata = std::move(found);
    return image->withScale(options.scale, Image::Orientation::Up);
}

std::optional<ImageMetadata> readWebpMetadata(Data data) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return std::nullopt;
    ImageMetadata found;
    readChunks(data, found);
    return found;
}

std::optional<Bytes> encodeWebp(const Image& upright, double quality, const ImageMetadata& metadata) {
    auto source = upright.converted(Image::Format::RGBA8);
    std::uint8_t* output = nullptr;
    const float q = float(std::clamp(quality, 0.0, 1.0) * 100);
    // Returns the byte count, 0 on failure, and stores a buffer that libwebp allocated, so it is
    // copied and given back through WebPFree.
    const std::size_t size = WebPEncodeRGBA(source->pixels().data(), source->pixelWidth(),
                                            source->pixelHeight(), source->bytesPerRow(), q, &output);
    if (size == 0 || !output)
        return std::nullopt;
    Bytes encoded(output, output + size);
    WebPFree(output);

    Bytes exif = makeExif(metadata);
    if (exif.empty())
        return encoded;
    // The EXIF chunk holds the TIFF structure without the JPEG "Exif\0\0" prefix.
    WebPData image{encoded.data(), encoded.size()};
    // The 0 makes the mux refer to `encoded` without copying it, so that buffer must stay alive
    // and unchanged until assembly is done.
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 0));
    if (!mux)
        return std::nullopt;
    WebPData chunk{exif.data() + 6, exif.size() - 6};
    if (WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 1) != WEBP_MUX_OK)
        return std::nullopt;
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return std::nullopt;
    // The assembled bytes belong to libwebp, so they are copied out before being cleared.
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

} // namespace gfx::codec
