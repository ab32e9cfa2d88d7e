/*
 * Turns WebP bytes into an upright Image, reads their EXIF metadata, and writes an Image back as
 * WebP with EXIF attached. Decoding first walks the RIFF chunks, then asks libwebp for the
 * features, and only then allocates pixels, for either the whole still picture or the first frame
 * of an animation. EXIF is read after a successful decode, because its orientation has to be
 * applied before the caller's scale. Nothing is kept between calls, and the libwebp objects made
 * here point into the caller's bytes, which must outlive them.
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
struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Leaves `metadata` untouched when the container does not parse or has no EXIF chunk, so callers
// start from a default one. The iterator's bytes point into `data`, and the chunk is read before
// the iterator is released.
void readChunks(Data data, ImageMetadata& metadata) {
    WebPData webp{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&webp));
    if (!demux)
        return;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        readExif(Data(chunk.chunk.bytes, chunk.chunk.size), metadata);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// The first picture of an animation: its first frame's own rectangle, the rest of the canvas being
// transparent there, so a header naming a huge canvas over one-pixel frames costs nothing. The frame is
// decoded on its own (the animation decoder keeps two whole canvases) as straight RGBA; it is drawn over a
// transparent canvas, so blending leaves its pixels as they are.
std::shared_ptr<Image> decodeFirstFrame(Data data, const ImageDecoder::Options& options) {
    WebPData webp{data.data(), data.size()};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&webp));
    WebPIterator frame;
    if (!demux || !WebPDemuxGetFrame(demux.get(), 1, &frame))
        return nullptr;
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    // The buffer below is sized from the frame's rectangle while the decoder writes by the
    // bitstream's own dimensions, so the two must agree. Clamping at 0 keeps a negative size from
    // turning into a huge unsigned one.
    const bool fits =
        allowedSize(options, std::uint64_t(std::max(frame.width, 0)),
                    std::uint64_t(std::max(frame.height, 0))) &&
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) == VP8_STATUS_OK &&
        config.input.width == frame.width && config.input.height == frame.height;
    Bytes pixels;
    if (fits) {
        const std::size_t stride = std::size_t(frame.width) * 4;
        pixels.resize(stride * std::size_t(frame.height));
        config.output.colorspace = MODE_RGBA;
        // libwebp writes straight into `pixels`, so the vector must not be resized before the
        // decode ends. A 100 × 50 frame has a stride of 400 and needs 20000 bytes.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.data();
        config.output.u.RGBA.stride = int(stride);
        config.output.u.RGBA.size = pixels.size();
    }
    const bool decoded =
        fits && WebPDecode(frame.fragment.bytes, frame.fragment.size, &config) == VP8_STATUS_OK;
    // Copied out first, so that one release serves both the failed and the successful decode.
    const int width = frame.width;
    const int height = frame.height;
    WebPDemuxReleaseIterator(&frame);
    if (!decoded)
        return nullptr;
    return Image::fromBuffer(Image::Format::RGBA8, width, height, std::move(pixels));
}

// Every chunk after the RIFF header ("RIFF", size, "WEBP") has to fit in the data, and an image
// chunk (VP8, VP8L, or an animation frame) has to be among them, before the canvas is allocated:
// the header alone can name a 16383 × 16383 canvas.
struct RiffWalk {
    bool fits{false};
    // The data ends before the RIFF header or a chunk says it does.
    bool cutShort{false};
};

RiffWalk walkRiff(Data data) {
    constexpr std::size_t riffHeader = 12;
    constexpr std::size_t chunkHeader = 8;
    RiffWalk walk;
    // Too short for a RIFF header: both flags stay false, and decodeWebp() refuses the data
    // because `fits` is false.
    if (data.size() < riffHeader)
        return walk;
    // The little-endian RIFF size leaves out the tag and the size field itself, hence the 8: a
    // size of 100 needs 108 bytes. The sum is done in 64 bits so that it cannot wrap.
    const std::uint32_t riffSize = std::uint32_t(data[4]) | std::uint32_t(data[5]) << 8 |
                                   std::uint32_t(data[6]) << 16 | std::uint32_t(data[7]) << 24;
    walk.cutShort = std::uint64_t(riffSize) + 8 > data.size();
    bool sawImage = false;
    std::size_t offset = riffHeader;
    // `offset` is at most data.size() here, so the subtraction cannot underflow. A tail shorter
    // than a chunk header ends the walk without counting as cut short.
    while (data.size() - offset >= chunkHeader) {
        const std::uint8_t* p = data.data() + offset;
        const std::uint32_t size = std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 |
                                   std::uint32_t(p[6]) << 16 | std::uint32_t(p[7]) << 24;
        // Compared with what remains rather than added to `offset`, which avoids overflow.
        // Returning here leaves `fits` false, so a chunk that is cut off means no image even when
        // incomplete files are accepted.
        if (size > data.size() - offset - chunkHeader) {
            walk.cutShort = true;
            return walk;
        }
        sawImage = sawImage || std::memcmp(p, "VP8 ", 4) == 0 || std::memcmp(p, "VP8L", 4) == 0 ||
                   std::memcmp(p, "ANMF", 4) == 0;
        // Chunks are padded to an even length: a payload of 5 takes 8 + 5 + 1 = 14 bytes. If the
        // last pad byte is absent, `offset` lands one past the end, which the check below catches
        // before the next subtraction.
        offset += chunkHeader + size + (size & 1);
        if (offset >= data.size())
            break;
    }
    walk.fits = sawImage;
    return walk;
}

} // namespace

std::shared_ptr<Image> decodeWebp(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata) {
    const RiffWalk chunks = walkRiff(data);
    // A file cut exactly between chunks can still be decoded, unless the caller requires a
    // complete one.
    if (chunks.cutShort) {
        noteTruncated(options);
        if (options.requireComplete)
            return nullptr;
    }
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK || !chunks.fits)
        return nullptr;
    std::shared_ptr<Image> image;
    if (features.has_animation) {
        image = decodeFirstFrame(data, options);
    } else {
        if (!allowedSize(options, std::uint64_t(std::max(features.width, 0)),
                         std::uint64_t(std::max(features.height, 0))))
            return nullptr;
        const std::size_t stride = std::size_t(features.width) * 4;
        Bytes pixels(stride * features.height);
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        // Opaque pictures are decoded with an alpha of 255, for which straight and premultiplied
        // colour are the same, so they can be labelled premultiplied. Pictures with alpha stay
        // straight RGBA.
        config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_BGRA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.data();
        config.output.u.RGBA.stride = int(stride);
        config.output.u.RGBA.size = pixels.size();
        const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
        // Running out of data is reported, but no partly decoded picture is returned.
        if (status == VP8_STATUS_NOT_ENOUGH_DATA)
            noteTruncated(options);
        if (status != VP8_STATUS_OK)
            return nullptr;
        image = features.has_alpha ? Image::fromBuffer(Image::Format::RGBA8, features.width, features.height,
                                                       std::move(pixels))
                                   : Image::fromBuffer(Image::Format::BGRA8Premultiplied, features.width,
                                                       features.height, std::move(pixels), true);
    }
    if (!image)
        return nullptr;
    // Read even when the caller wants no metadata, since the orientation is needed below.
    ImageMetadata found;
    readChunks(data, found);
    // Indexed by the EXIF value, 1 to 8; entry 0 only fills the place. A value of 6, for example,
    // selects Right.
    static constexpr Image::Orientation byExif[] = {
        Image::Orientation::Up,           Image::Orientation::Up,
        Image::Orientation::UpMirrored,   Image::Orientation::Down,
        Image::Orientation::DownMirrored, Image::Orientation::LeftMirrored,
        Image::Orientation::Right,        Image::Orientation::RightMirrored,
        Image::Orientation::Left,
    };
    const int exifOrientation = found.exifOrientation.value_or(1);
    // The bounds keep the index inside the table; a missing, upright or out-of-range value leaves
    // the image as it is.
    if (exifOrientation > 1 && exifOrientation <= 8)
        image = image->withScale(1, byExif[exifOrientation])->normalizedOrientation();
    // Written only once decoding has succeeded. It still holds the orientation as read, although
    // the image has already been normalized.
    if (metadata)
        *metadata = std::move(found);
    return image->withScale(options.scale, Image::Orientation::Up);
}

// Decodes no pixels. Bytes whose features cannot be read give nothing, while a readable file
// without EXIF gives default metadata.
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
    // Maps 0 to 1 onto libwebp's 0 to 100: 0.85 becomes 85, and 1.7 is clamped to 100.
    const float q = float(std::clamp(quality, 0.0, 1.0) * 100);
    const std::size_t size = WebPEncodeRGBA(source->pixels().data(), source->pixelWidth(),
                                            source->pixelHeight(), source->bytesPerRow(), q, &output);
    if (size == 0 || !output)
        return std::nullopt;
    // The encoder's buffer belongs to libwebp, so it is copied and freed at once, before the
    // returns below.
    Bytes encoded(output, output + size);
    WebPFree(output);

    Bytes exif = makeExif(metadata);
    if (exif.empty())
        return encoded;
    // The EXIF chunk holds the TIFF structure without the JPEG "Exif\0\0" prefix.
    WebPData image{encoded.data(), encoded.size()};
    // The 0 makes the mux refer to `encoded` instead of copying it. `encoded` is declared earlier
    // and so is destroyed after the mux.
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 0));
    if (!mux)
        return std::nullopt;
    // Relies on a non-empty makeExif() result being at least as long as the six-byte prefix, or
    // the size would wrap.
    WebPData chunk{exif.data() + 6, exif.size() - 6};
    if (WebPMuxSetChunk(mux.get(), "EXIF", &chunk, 1) != WEBP_MUX_OK)
        return std::nullopt;
    WebPData assembled;
    WebPDataInit(&assembled);
    // When the metadata cannot be attached, the whole encode fails; the picture is not returned
    // without it.
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return std::nullopt;
    Bytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

} // namespace gfx::codec
