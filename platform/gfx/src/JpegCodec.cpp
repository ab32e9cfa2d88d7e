#include "Codecs.h"
#include "EncoderRows.h"
#include "JpegStructure.h"

#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>

namespace gfx::codec {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // Scan data was missing: the data ended, or a scan's data stopped at a marker, before the picture did
    // (libjpeg then fills the rest with grey); with `stopAtDataEnd` the decode stops there instead.
    bool dataEnded{false};
    bool stopAtDataEnd{false};
    // The coefficients of a multi-scan picture would need more than the memory budget.
    bool overMemoryBudget{false};
};

void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->overMemoryBudget = info->err->msg_code == JERR_NO_BACKING_STORE;
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}

// Warnings are counted as libjpeg counts them, not printed; those that mean scan data is missing are
// noted. Others (stray bytes before a marker) a complete file can carry.
void onDecodeMessage(j_common_ptr info, int level) {
    if (level >= 0)
        return; // trace messages
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    ++manager->base.num_warnings;
    if (manager->base.msg_code != JWRN_JPEG_EOF && manager->base.msg_code != JWRN_HIT_MARKER)
        return;
    manager->dataEnded = true;
    if (manager->stopAtDataEnd)
        std::longjmp(manager->jump, 1);
}

// A multi-scan (progressive) file is read scan by scan over the whole stored picture, each scan costing
// its blocks whether or not it carries data, so a few bytes a scan can make a small file take seconds.
// libjpeg-turbo's advice is a progress monitor that stops past a scan budget; here the budget is of work,
// whatever the picture's size. A scan costs, for each block it covers, kBlockWork and one for each
// coefficient of its band (a refinement looks at every coefficient of its band in every block), and
// kScanStartWork for starting it; turning the coefficients into pixels at the end costs kPictureBlockWork
// a block of the picture. Measured on a busy machine, a unit is about 1.1 ns (45 ns a block of a DC scan,
// 115 a block of a refinement of coefficients 1 to 63, 450 a block of a grey picture's pixels).
// kScanWorkBudget admits a grey 4000 × 4000 picture of 33 scans; the costliest files it admits decode in
// about 0.6 s (the hostile-image tests hold them to a second).
constexpr std::uint64_t kBlockWork = 40;
constexpr std::uint64_t kScanStartWork = 16384;
constexpr std::uint64_t kPictureBlockWork = 256;
constexpr std::uint64_t kScanWorkBudget = std::uint64_t(400) << 20;

// A scan of `blocks` blocks and the band of coefficients `first` to `last`.
std::uint64_t scanWork(std::uint64_t blocks, int first, int last) {
    const std::uint64_t band = std::uint64_t(std::clamp(last - first + 1, 1, DCTSIZE2));
    return blocks * (kBlockWork + band) + kScanStartWork;
}

struct ScanBudget {
    jpeg_progress_mgr base; // first, so that libjpeg's pointer is this object's
    std::jmp_buf* jump{nullptr};
    std::uint64_t workLeft{kScanWorkBudget};
    int scan{0};
    bool exceeded{false};
};

// Called before each row of blocks is read; a new scan is charged its work when it starts.
void onProgress(j_common_ptr common) {
    auto* budget = reinterpret_cast<ScanBudget*>(common->progress);
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number == budget->scan)
        return;
    budget->scan = info->input_scan_number;
    const std::uint64_t work = scanWork(std::uint64_t(info->MCUs_per_row) * info->MCU_rows_in_scan *
                                            std::uint64_t(info->blocks_in_MCU),
                                        info->Ss, info->Se);
    if (work > budget->workLeft) {
        budget->exceeded = true;
        std::longjmp(*budget->jump, 1);
    }
    budget->workLeft -= work;
}

// The blocks a scan covers: one component's, or the MCUs' of an interleaved scan.
std::uint64_t blocksOfScan(const jpeg_decompress_struct& info, std::span<const int> components) {
    if (components.size() == 1) {
        const jpeg_component_info& c = info.comp_info[components[0]];
        return std::uint64_t(c.width_in_blocks) * c.height_in_blocks;
    }
    std::uint64_t perMcu = 0;
    for (int index : components)
        perMcu += std::uint64_t(info.comp_info[index].h_samp_factor) * info.comp_info[index].v_samp_factor;
    const std::uint64_t mcuWidth = std::uint64_t(info.max_h_samp_factor) * DCTSIZE;
    const std::uint64_t mcuHeight = std::uint64_t(info.max_v_samp_factor) * DCTSIZE;
    return (info.image_width + mcuWidth - 1) / mcuWidth * ((info.image_height + mcuHeight - 1) / mcuHeight) *
           perMcu;
}

// The scan (counted from 1) at which the scans of a multi-scan file go past `budget`, read from their
// headers without decoding: the first scan's header has been read into `info`, and its data starts at
// `from`. The walk follows the markers as libjpeg does; 0 when the scans stay within the budget, or when
// the walk stops before the end of the image (the data ends, or libjpeg will refuse a marker), as the
// progress monitor then holds the same budget from the first scan.
int scanPastBudget(const jpeg_decompress_struct& info, Data data, std::size_t from, std::uint64_t budget) {
    std::vector<int> components;
    for (int i = 0; i < info.comps_in_scan; ++i)
        components.push_back(int(info.cur_comp_info[i] - info.comp_info));
    std::uint64_t work = scanWork(blocksOfScan(info, components), info.Ss, info.Se);
    int scan = 1;
    if (work > budget)
        return scan;
    JpegStructure walk(from);
    while (walk.next(data, 0) == JpegStructure::Step::Marker) {
        const JpegStructure::Marker& marker = walk.marker();
        if (marker.code != JpegStructure::kStartOfScan)
            continue;
        // The component count, two bytes a component starting with its id, then the band's first and last
        // coefficients.
        const std::uint64_t body = marker.bodyOffset();
        if (body + marker.bodyLength > data.size())
            return 0;
        const std::size_t count = data[body];
        if (count == 0 || marker.bodyLength < 3 + 2 * count)
            return 0;
        components.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const int id = data[body + 1 + 2 * k];
            int index = 0;
            while (index < info.num_components && info.comp_info[index].component_id != id)
                ++index;
            if (index == info.num_components)
                return 0;
            components.push_back(index);
        }
        ++scan;
        const std::size_t band = body + 1 + 2 * count;
        work += scanWork(blocksOfScan(info, components), data[band], data[band + 1]);
        if (work > budget)
            return scan;
    }
    return 0;
}

// libjpeg's memory for the coefficients of a multi-scan picture (the only large buffers it makes; beyond
// this it would need a backing store, which it has not, and fails): what a 4:2:0 colour picture at the
// pixel limit needs (2 bytes for each of 1.5 samples a pixel), and room for its tables.
constexpr std::uint64_t kCoefficientBytesPerPixel = 3;
constexpr std::uint64_t kLibjpegTableBytes = 16u << 20;

// Decoded at a scale, a single-scan file is read a band of blocks at a time, so its stored picture may
// pass the pixel limit of what is allocated, by this much.
constexpr std::uint64_t kScaledStoredMargin = 4;

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > ~std::uint64_t(0) / b ? ~std::uint64_t(0) : a * b;
}

constexpr unsigned kExifMarker = JPEG_APP0 + 1;

struct DecodeState {
    const ImageDecoder::Options* options{nullptr};
    jpeg_decompress_struct info{};
    ErrorManager error{};
    ScanBudget scans{};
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
    s->error.base.emit_message = onDecodeMessage;
    s->error.stopAtDataEnd = s->options && s->options->requireComplete;
    if (setjmp(s->error.jump)) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    jpeg_create_decompress(&s->info);
    const std::uint64_t coefficientBytes = std::min<std::uint64_t>(
        saturatingProduct(limit, kCoefficientBytesPerPixel), std::uint64_t(LONG_MAX) - kLibjpegTableBytes);
    s->info.mem->max_memory_to_use = long(coefficientBytes + kLibjpegTableBytes);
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
    // decode scales down; and for the stored picture when every scan of it is kept until the last one
    // (multi-scan files), or within its margin when a single scan is read a band at a time.
    jpeg_calc_output_dimensions(&s->info);
    const bool scaled = s->info.scale_num < s->info.scale_denom;
    const std::uint64_t storedLimit =
        jpeg_has_multiple_scans(&s->info) || !scaled ? limit : saturatingProduct(limit, kScaledStoredMargin);
    bool allowed = withinLimit(s->info.image_width, s->info.image_height, storedLimit);
    if (!allowed && s->options)
        noteRefused(*s->options, s->info.image_width, s->info.image_height, storedLimit);
    else if (allowed)
        allowed = s->options ? allowedSize(*s->options, s->info.output_width, s->info.output_height)
                             : withinLimit(s->info.output_width, s->info.output_height, limit);
    if (!allowed) {
        jpeg_destroy_decompress(&s->info);
        return false;
    }
    // libjpeg reads every scan of a multi-scan file before giving its first row, starting with the
    // coefficients of the whole stored picture: a file with more scans than its budget is refused first.
    // (A single scan's work is bounded by the pixel limit.)
    if (jpeg_has_multiple_scans(&s->info)) {
        std::uint64_t pictureBlocks = 0;
        for (int c = 0; c < s->info.num_components; ++c)
            pictureBlocks +=
                std::uint64_t(s->info.comp_info[c].width_in_blocks) * s->info.comp_info[c].height_in_blocks;
        const std::uint64_t pictureWork = pictureBlocks * kPictureBlockWork;
        s->scans.workLeft = pictureWork < kScanWorkBudget ? kScanWorkBudget - pictureWork : 0;
        const std::size_t consumed = data.size() - s->info.src->bytes_in_buffer;
        if (const int scan = scanPastBudget(s->info, data, consumed, s->scans.workLeft)) {
            s->scans.exceeded = true;
            s->scans.scan = scan;
            jpeg_destroy_decompress(&s->info);
            return false;
        }
        s->scans.base.progress_monitor = onProgress;
        s->scans.jump = &s->error.jump;
        s->info.progress = &s->scans.base;
    }
    jpeg_start_decompress(&s->info);
    s->width = int(s->info.output_width);
    s->height = int(s->info.output_height);
    const std::size_t rowBytes = std::size_t(s->width) * (s->gray ? 1 : 4);
    // Reserved, not touched: a row's pages are written when it arrives, so data that ends early costs
    // only the rows it reached.
    s->pixels.reserve(rowBytes * s->height);
    while (s->info.output_scanline < s->info.output_height) {
        s->pixels.resize(s->pixels.size() + rowBytes);
        JSAMPROW row = s->pixels.data() + s->pixels.size() - rowBytes;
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
    const bool decoded = decodeInto(state.get(), data, options.maxPixelCount, true);
    if (state->error.dataEnded)
        noteTruncated(options);
    if (state->error.overMemoryBudget)
        noteRefused(options, state->info.image_width, state->info.image_height);
    if (state->scans.exceeded && options.report)
        options.report->refusedScan = state->scans.scan;
    if (!decoded)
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
