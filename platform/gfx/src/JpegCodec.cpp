#include "Codecs.h"
#include "EncoderRows.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace gfx::codec {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}

constexpr unsigned kExifMarker = JPEG_APP0 + 1;

struct DecodeState {
    const ImageDecoder::Options* options{nullptr};
    jpeg_decompress_struct info{};
    ErrorManager error{};
    Bytes pixels;
    Bytes exif;
    int width{0};
    int height{0};
    bool gray{false};
    // The stored (not yet turned) size a decode target asks for; 0 without one.
    int targetWidth{0};
    int targetHeight{0};
};

bool quarterTurn(int exifOrientation) {
    return exifOrientation >= 5 && exifOrientation <= 8;
}

bool isExif(const jpeg_saved_marker_ptr marker) {
    return marker->marker == kExifMarker && marker->data_length > 6 &&
           std::memcmp(marker->data, "Exif\0\0", 6) == 0;
}

// Adobe writes CMYK inverted; plain CMYK (rare) is not.
void cmykToBgra(std::uint8_t* row, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + x * 4;
        int c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = std::uint8_t((y * k + 127) / 255);
        p[1] = std::uint8_t((m * k + 127) / 255);
        p[2] = std::uint8_t((c * k + 127) / 255);
        p[3] = 255;
    }
}

// Only heap state is touched after setjmp.
bool decodeInto(DecodeState* s, Data data, std::uint64_t limit, bool pixelsWanted) {
    s->info.err = jpeg_std_error(&s->error.base);
    s->error.base.error_exit = onError;
    s->error.base.output_message = onMessage;
    if (setjmp(s->error.jump)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_create_decompress(&s->info);
    jpeg_mem_src(&s->info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&s->info, kExifMarker, 0xFFFF);
    jpeg_read_header(&s->info, TRUE);
    for (auto marker = s->info.marker_list; marker; marker = marker->next) {
        if (isExif(marker)) {
            s->exif.assign(marker->data, marker->data + marker->data_length);
            break;
        }
    }
    if (!pixelsWanted) {
        const bool ok = withinLimit(s->info.image_width, s->info.image_height, limit);
        jpeg_destroy_decompress(&s->info);
        return ok;
    }
    const bool cmyk = s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK;
    s->gray = s->info.jpeg_color_space == JCS_GRAYSCALE;
    s->info.out_color_space = cmyk ? JCS_CMYK : s->gray ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    if (s->options && s->options->targetPixelSize) {
        // The target is for the upright picture: turn it back for the stored pixels.
        ImageMetadata found;
        if (!s->exif.empty())
            readExif(s->exif, found);
        const bool turned = quarterTurn(found.exifOrientation.value_or(1));
        const double w = s->info.image_width;
        const double h = s->info.image_height;
        const double factor = turned ? targetFactor(h, w, *s->options) : targetFactor(w, h, *s->options);
        if (factor < 1) {
            s->targetWidth = std::max(1, int(std::lround(w * factor)));
            s->targetHeight = std::max(1, int(std::lround(h * factor)));
            // The smallest DCT scaling (n/8) that still covers the target.
            unsigned n = 1;
            while (n < 8 && (std::ceil(w * n / 8) < s->targetWidth || std::ceil(h * n / 8) < s->targetHeight))
                ++n;
            s->info.scale_num = n;
            s->info.scale_denom = 8;
        }
    }
    // The limit holds for what is allocated: the output size, smaller than the stored one when the
    // decode scales down.
    jpeg_calc_output_dimensions(&s->info);
    const bool allowed = s->options ? allowedSize(*s->options, s->info.output_width, s->info.output_height)
                                    : withinLimit(s->info.output_width, s->info.output_height, limit);
    if (!allowed) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_start_decompress(&s->info);
    s->width = int(s->info.output_width);
    s->height = int(s->info.output_height);
    const int bpp = s->gray ? 1 : 4;
    s->pixels.resize(std::size_t(s->width) * s->height * bpp);
    while (s->info.output_scanline < s->info.output_height) {
        JSAMPROW row = s->pixels.data() + std::size_t(s->info.output_scanline) * s->width * bpp;
        jpeg_read_scanlines(&s->info, &row, 1);
        if (cmyk)
            cmykToBgra(row, s->width, s->info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&s->info);
    jpeg_destroy_decompress(&s->info);
    return true;
}

Image::Orientation orientationFromExif(int value) {
    switch (value) {
    case 2:
        return Image::Orientation::UpMirrored;
    case 3:
        return Image::Orientation::Down;
    case 4:
        return Image::Orientation::DownMirrored;
    case 5:
        return Image::Orientation::LeftMirrored;
    case 6:
        return Image::Orientation::Right;
    case 7:
        return Image::Orientation::RightMirrored;
    case 8:
        return Image::Orientation::Left;
    default:
        return Image::Orientation::Up;
    }
}

// Compressed bytes go straight into the result, which grows a block at a time (no second copy at
// the end).
struct VectorDestination {
    jpeg_destination_mgr base; // first, so libjpeg's pointer is this object's
    Bytes* out{nullptr};
};

constexpr std::size_t kDestinationBlock = 64 * 1024;

void growDestination(j_compress_ptr info, std::size_t used) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->out->resize(used + kDestinationBlock);
    destination->base.next_output_byte = destination->out->data() + used;
    destination->base.free_in_buffer = kDestinationBlock;
}

void initDestination(j_compress_ptr info) {
    growDestination(info, 0);
}

boolean emptyDestination(j_compress_ptr info) {
    // Called with the whole buffer full.
    growDestination(info, reinterpret_cast<VectorDestination*>(info->dest)->out->size());
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->out->resize(destination->out->size() - destination->base.free_in_buffer);
}

struct EncodeState {
    jpeg_compress_struct info{};
    ErrorManager error{};
    VectorDestination destination{};
    Bytes out;
    std::vector<std::uint8_t> scratch;
};

bool encodeInto(EncodeState* s, const EncoderRows* rows, J_COLOR_SPACE space, int quality,
                const Bytes* exif) {
    s->info.err = jpeg_std_error(&s->error.base);
    s->error.base.error_exit = onError;
    s->error.base.output_message = onMessage;
    if (setjmp(s->error.jump)) {
        jpeg_destroy_compress(&s->info);
        return false;
    }
    jpeg_create_compress(&s->info);
    s->destination.base.init_destination = initDestination;
    s->destination.base.empty_output_buffer = emptyDestination;
    s->destination.base.term_destination = termDestination;
    s->destination.out = &s->out;
    s->info.dest = &s->destination.base;
    const bool gray = rows->format() == Image::Format::Gray8;
    s->info.image_width = JDIMENSION(rows->width());
    s->info.image_height = JDIMENSION(rows->height());
    s->info.input_components = gray ? 1 : 4;
    s->info.in_color_space = space;
    jpeg_set_defaults(&s->info);
    jpeg_set_quality(&s->info, quality, TRUE);
    jpeg_start_compress(&s->info, TRUE);
    if (!exif->empty())
        jpeg_write_marker(&s->info, kExifMarker, exif->data(), unsigned(exif->size()));
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows->row(int(s->info.next_scanline), s->scratch));
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    jpeg_destroy_compress(&s->info);
    return true;
}

} // namespace

std::shared_ptr<Image> decodeJpeg(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata) {
    auto state = std::make_unique<DecodeState>();
    state->options = &options;
    if (!decodeInto(state.get(), data, options.maxPixelCount, true))
        return nullptr;
    noteAllocation(options, std::uint64_t(state->width) * state->height);
    ImageMetadata found;
    if (!state->exif.empty())
        readExif(state->exif, found);
    auto format = state->gray ? Image::Format::Gray8 : Image::Format::BGRA8Premultiplied;
    auto image = Image::fromBuffer(format, state->width, state->height, std::move(state->pixels), true);
    if (!image)
        return nullptr;
    if (state->targetWidth > 0 &&
        (state->width != state->targetWidth || state->height != state->targetHeight)) {
        image = shrink(*image, state->targetWidth, state->targetHeight);
        if (!image)
            return nullptr;
    }
    auto orientation = orientationFromExif(found.exifOrientation.value_or(1));
    if (orientation != Image::Orientation::Up)
        image = image->withScale(1, orientation)->normalizedOrientation();
    if (metadata)
        *metadata = std::move(found);
    return image->withScale(options.scale, Image::Orientation::Up);
}

std::optional<ImageMetadata> readJpegMetadata(Data data) {
    auto state = std::make_unique<DecodeState>();
    if (!decodeInto(state.get(), data, ~std::uint64_t(0), false))
        return std::nullopt;
    ImageMetadata found;
    if (!state->exif.empty())
        readExif(state->exif, found);
    return found;
}

std::optional<Bytes> encodeJpeg(const Image& upright, double quality, const ImageMetadata& metadata) {
    // Translucent pixels are encoded as drawn over black, that is premultiplied; straight colour is
    // the same when every pixel is opaque, so opaque RGBA rows are taken as they are.
    Image::Format format = Image::Format::BGRA8Premultiplied;
    J_COLOR_SPACE space = JCS_EXT_BGRX;
    if (upright.format() == Image::Format::Gray8) {
        format = Image::Format::Gray8;
        space = JCS_GRAYSCALE;
    } else if (upright.format() == Image::Format::RGBA8 && upright.isOpaque()) {
        format = Image::Format::RGBA8;
        space = JCS_EXT_RGBX;
    }
    const EncoderRows rows(upright, format);
    const int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    Bytes exif = makeExif(metadata);
    if (exif.size() > 65533)
        return std::nullopt;
    auto state = std::make_unique<EncodeState>();
    // Room for about a byte a pixel up front, more than most pictures need even at full quality;
    // pages never written cost nothing.
    state->out.reserve(std::size_t(rows.width()) * std::size_t(rows.height()) + kDestinationBlock);
    if (!encodeInto(state.get(), &rows, space, std::max(q, 1), &exif))
        return std::nullopt;
    return std::move(state->out);
}

} // namespace gfx::codec
