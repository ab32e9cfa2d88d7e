#include "Codecs.h"
#include "EncoderRows.h"
#include "FileBlocks.h"
#include "JpegScanBudget.h"
#include "JpegStructure.h"

#include <core/Logger.h>

#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>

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
// libjpeg-turbo's advice is a progress monitor that stops past a scan budget; here the budget is of work
// (JpegScanBudget), whatever the picture's size, counted from the scan headers before anything is
// allocated and held again by the monitor as the scans start.
struct ScanMonitor {
    jpeg_progress_mgr base; // first, so that libjpeg's pointer is this object's
    std::jmp_buf* jump{nullptr};
    std::optional<JpegScanBudget> budget;
    int scan{0};
    bool exceeded{false};
};

// Called before each row of blocks is read; a new scan is charged its work when it starts.
void onProgress(j_common_ptr common) {
    auto* monitor = reinterpret_cast<ScanMonitor*>(common->progress);
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number == monitor->scan)
        return;
    monitor->scan = info->input_scan_number;
    int components[MAX_COMPS_IN_SCAN];
    for (int i = 0; i < info->comps_in_scan; ++i)
        components[i] = int(info->cur_comp_info[i] - info->comp_info);
    if (!monitor->budget->charge(std::span<const int>(components, std::size_t(info->comps_in_scan)), info->Ss,
                                 info->Se)) {
        monitor->exceeded = true;
        std::longjmp(*monitor->jump, 1);
    }
}

// Where a decode reads the file from: memory, or a file read a block at a time.
class JpegInput {
public:
    virtual ~JpegInput() = default;
    virtual void attach(j_decompress_ptr info) = 0;
    // Whether libjpeg asked for data past what may be read of the input.
    virtual bool pastReadLimit() const { return false; }
    // The offset of the next byte libjpeg reads.
    virtual std::uint64_t position(const jpeg_decompress_struct& info) const = 0;
    // The bytes from `offset` on that are at hand (at least a few unless the file ends), and where the
    // first of them stands.
    virtual std::pair<Data, std::uint64_t> windowAt(std::uint64_t offset) = 0;
    virtual std::uint64_t end() const = 0;
};

class MemoryInput final : public JpegInput {
public:
    explicit MemoryInput(Data data) : m_data(data) {}
    void attach(j_decompress_ptr info) override {
        jpeg_mem_src(info, m_data.data(), static_cast<unsigned long>(m_data.size()));
    }
    std::uint64_t position(const jpeg_decompress_struct& info) const override {
        return m_data.size() - info.src->bytes_in_buffer;
    }
    std::pair<Data, std::uint64_t> windowAt(std::uint64_t) override { return {m_data, 0}; }
    std::uint64_t end() const override { return m_data.size(); }

private:
    Data m_data;
};

// libjpeg's source over a file: a block at a time into one buffer, so that memory stays flat whatever
// the file holds before its end marker (runs of fill bytes, segments to skip).
constexpr std::size_t kSourceBlockBytes = 64 * 1024;

struct FileSource {
    jpeg_source_mgr base; // first, so that libjpeg's pointer is this object's
    FileBlocks* file{nullptr};
    std::uint64_t next{0};
    Bytes buffer;
    // libjpeg asked for data past the file's readable part (FileBlocks::end), before the file's end.
    bool pastReadLimit{false};
};

void initFileSource(j_decompress_ptr) {}
void termFileSource(j_decompress_ptr) {}

boolean fillFileSource(j_decompress_ptr info) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    const std::uint64_t end = source->file->end();
    if (source->next >= end && end < source->file->size()) {
        // The JPEG data goes on past what a decode reads: not a cut file, one too large to read.
        source->pastReadLimit = true;
        ERREXIT(info, JERR_INPUT_EOF);
    }
    const std::size_t count =
        std::size_t(std::min<std::uint64_t>(kSourceBlockBytes, end - std::min(end, source->next)));
    if (!source->file->read(source->next, count, source->buffer) || source->buffer.empty()) {
        // As libjpeg's own sources do: warn, and end the data with an end-of-image marker.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer.assign({0xFF, JPEG_EOI});
    } else {
        source->next += source->buffer.size();
    }
    source->base.next_input_byte = source->buffer.data();
    source->base.bytes_in_buffer = source->buffer.size();
    return TRUE;
}

void skipFileSource(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0)
        return;
    if (std::size_t(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= std::size_t(count);
        return;
    }
    source->next += std::uint64_t(count) - source->base.bytes_in_buffer;
    source->base.bytes_in_buffer = 0;
}

class FileInput final : public JpegInput {
public:
    explicit FileInput(FileBlocks& file) : m_file(file) { m_file.readForward(kSourceBlockBytes); }
    void attach(j_decompress_ptr info) override {
        m_source.file = &m_file;
        m_source.base.init_source = initFileSource;
        m_source.base.fill_input_buffer = fillFileSource;
        m_source.base.skip_input_data = skipFileSource;
        m_source.base.resync_to_restart = jpeg_resync_to_restart;
        m_source.base.term_source = termFileSource;
        m_source.base.bytes_in_buffer = 0;
        m_source.base.next_input_byte = nullptr;
        info->src = &m_source.base;
    }
    std::uint64_t position(const jpeg_decompress_struct& info) const override {
        return m_source.next - info.src->bytes_in_buffer;
    }
    std::pair<Data, std::uint64_t> windowAt(std::uint64_t offset) override {
        return {m_file.blockAt(offset), offset};
    }
    std::uint64_t end() const override { return m_file.end(); }
    bool pastReadLimit() const override { return m_source.pastReadLimit; }

private:
    FileBlocks& m_file;
    FileSource m_source{};
};

// The scan (counted from 1) at which the scans of a multi-scan file go past their budget, read from their
// headers without decoding: the first scan's header has been read into `info`, and libjpeg reads on from
// `input.position()`. The walk follows the markers as libjpeg does; 0 when the scans stay within the
// budget, or when the walk stops before the end of the image (the data ends, or libjpeg will refuse a
// marker), as the progress monitor then holds the same budget from the first scan.
int scanPastBudget(const jpeg_decompress_struct& info, const JpegFrame& frame, JpegInput& input) {
    JpegScanBudget budget(frame);
    int components[MAX_COMPS_IN_SCAN];
    for (int i = 0; i < info.comps_in_scan; ++i)
        components[i] = int(info.cur_comp_info[i] - info.comp_info);
    if (!budget.charge(std::span<const int>(components, std::size_t(info.comps_in_scan)), info.Ss, info.Se))
        return budget.scans();
    JpegStructure walk(input.position(info));
    for (;;) {
        const std::uint64_t at = walk.position();
        const auto [window, windowOffset] = input.windowAt(at);
        const auto step = walk.next(window, windowOffset);
        if (step == JpegStructure::Step::More) {
            if (windowOffset + window.size() >= input.end())
                return 0;
            continue;
        }
        if (step != JpegStructure::Step::Marker)
            return 0;
        const JpegStructure::Marker& marker = walk.marker();
        if (marker.code != JpegStructure::kStartOfScan)
            continue;
        const auto [header, headerOffset] = input.windowAt(marker.bodyOffset());
        const std::uint64_t skip = marker.bodyOffset() - headerOffset;
        if (headerOffset > marker.bodyOffset() || skip + marker.bodyLength > header.size())
            return 0;
        const auto charged = budget.chargeHeader(header.subspan(std::size_t(skip), marker.bodyLength));
        if (!charged)
            return 0;
        if (!*charged)
            return budget.scans();
    }
}

// The frame as libjpeg read it.
JpegFrame frameOf(const jpeg_decompress_struct& info) {
    JpegFrame frame;
    frame.width = info.image_width;
    frame.height = info.image_height;
    frame.progressive = info.progressive_mode;
    frame.arithmetic = info.arith_code;
    for (int c = 0; c < info.num_components; ++c)
        frame.components.push_back({info.comp_info[c].component_id, info.comp_info[c].h_samp_factor,
                                    info.comp_info[c].v_samp_factor});
    return frame;
}

// libjpeg's memory for the coefficients of a multi-scan picture (the only large buffers it makes; beyond
// this it would need a backing store, which it has not, and fails): what JpegFrame::coefficientsFit
// admits, checked first, and room for its tables.
constexpr std::uint64_t kLibjpegTableBytes = 16u << 20;

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > ~std::uint64_t(0) / b ? ~std::uint64_t(0) : a * b;
}

constexpr unsigned kExifMarker = JPEG_APP0 + 1;

struct DecodeState {
    const ImageDecoder::Options* options{nullptr};
    jpeg_decompress_struct info{};
    ErrorManager error{};
    ScanMonitor scans{};
    Bytes pixels;
    Bytes exif;
    int width{0};
    int height{0};
    bool gray{false};
    // The stored (not yet turned) size a decode target asks for; 0 without one.
    int targetWidth{0};
    int targetHeight{0};
    // Every row of the picture was read.
    bool rowsRead{false};
    // Why libjpeg failed after the last row (the picture is kept); empty when it did not.
    std::string failureAfterRows;
    // Why the decoder refused a frame that libjpeg reads (JpegFrame::refusal).
    const char* refusal{nullptr};
};

bool quarterTurn(int exifOrientation) {
    return exifOrientation >= 5 && exifOrientation <= 8;
}

// The next byte of the data (the sources here never suspend: at their end they give an end marker).
std::uint8_t nextByte(j_decompress_ptr info) {
    jpeg_source_mgr* source = info->src;
    if (source->bytes_in_buffer == 0 && !source->fill_input_buffer(info))
        ERREXIT(info, JERR_CANT_SUSPEND);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

constexpr std::size_t kExifHeaderBytes = 6;

// APP1 segments as libjpeg meets them: the first EXIF block before the first scan, all that is read of
// them, is kept; every other one is skipped unread, so that a file's padding costs none of its memory.
boolean onApp1(j_decompress_ptr info) {
    auto* s = static_cast<DecodeState*>(info->client_data);
    long length = long(nextByte(info)) << 8;
    length += nextByte(info);
    length -= 2;
    // No scan header read yet (libjpeg sets the count at each one).
    const bool beforeFirstScan = info->comps_in_scan == 0;
    if (s->exif.empty() && beforeFirstScan && length > long(kExifHeaderBytes)) {
        std::uint8_t header[kExifHeaderBytes];
        for (auto& byte : header)
            byte = nextByte(info);
        length -= long(kExifHeaderBytes);
        if (std::memcmp(header, "Exif\0\0", kExifHeaderBytes) == 0) {
            s->exif.reserve(kExifHeaderBytes + std::size_t(length));
            s->exif.assign(header, header + kExifHeaderBytes);
            for (; length > 0; --length)
                s->exif.push_back(nextByte(info));
            return TRUE;
        }
    }
    if (length > 0)
        info->src->skip_input_data(info, length);
    return TRUE;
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
bool decodeInto(DecodeState* s, JpegInput& input, std::uint64_t limit, bool pixelsWanted) {
    s->info.err = jpeg_std_error(&s->error.base);
    s->error.base.error_exit = onError;
    s->error.base.output_message = onMessage;
    s->error.base.emit_message = onDecodeMessage;
    s->error.stopAtDataEnd = s->options && s->options->requireComplete;
    if (setjmp(s->error.jump)) {
        // Data after the last row cannot change the rows: a failure there (a second scan where the file
        // has one, a marker libjpeg does not take, the read limit) keeps the picture, noted as unfinished.
        // Data that ended when the whole of it is required is refused as before.
        const bool keep = s->rowsRead && !(s->error.dataEnded && s->error.stopAtDataEnd);
        if (keep) {
            char message[JMSG_LENGTH_MAX];
            s->error.base.format_message(reinterpret_cast<j_common_ptr>(&s->info), message);
            s->failureAfterRows =
                input.pastReadLimit() ? "the data goes on past what a decode reads" : message;
        }
        jpeg_destroy_decompress(&s->info);
        return keep;
    }
    jpeg_create_decompress(&s->info);
    s->info.client_data = s;
    const std::uint64_t coefficientBytes = std::min<std::uint64_t>(
        saturatingProduct(limit, JpegFrame::kCoefficientBytesPerPixel) + JpegFrame::kCoefficientEdgeBytes,
        std::uint64_t(LONG_MAX) - kLibjpegTableBytes);
    s->info.mem->max_memory_to_use = long(coefficientBytes + kLibjpegTableBytes);
    input.attach(&s->info);
    jpeg_set_marker_processor(&s->info, kExifMarker, onApp1);
    jpeg_read_header(&s->info, TRUE);
    if (!pixelsWanted) {
        const bool ok = withinLimit(s->info.image_width, s->info.image_height, limit);
        jpeg_destroy_decompress(&s->info);
        return ok;
    }
    // The frames the header probe refuses (JpegHeaderRules) are refused here too: the one libjpeg decodes
    // (arithmetic coding), and those it refuses only once it starts.
    s->refusal = frameOf(s->info).refusal();
    if (s->refusal) {
        jpeg_destroy_decompress(&s->info);
        return false;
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
    const std::uint64_t storedLimit = jpeg_has_multiple_scans(&s->info) || !scaled
                                          ? limit
                                          : saturatingProduct(limit, JpegFrame::kScaledStoredMargin);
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
        const JpegFrame frame = frameOf(s->info);
        if (!frame.coefficientsFit(limit)) {
            s->error.overMemoryBudget = true;
            jpeg_destroy_decompress(&s->info);
            return false;
        }
        if (const int scan = scanPastBudget(s->info, frame, input)) {
            s->scans.exceeded = true;
            s->scans.scan = scan;
            jpeg_destroy_decompress(&s->info);
            return false;
        }
        s->scans.budget.emplace(frame);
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
    s->rowsRead = true;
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

std::shared_ptr<Image> decodeJpegFrom(JpegInput& input, const ImageDecoder::Options& options,
                                      ImageMetadata* metadata) {
    auto state = std::make_unique<DecodeState>();
    state->options = &options;
    const bool decoded = decodeInto(state.get(), input, options.maxPixelCount, true);
    if (state->error.dataEnded)
        noteTruncated(options);
    if (!state->failureAfterRows.empty()) {
        noteTruncated(options);
        core::Logger::info("the JPEG picture is kept, unfinished: its data fails after its last row (" +
                           state->failureAfterRows + ")");
    }
    if (state->error.overMemoryBudget)
        noteRefused(options, state->info.image_width, state->info.image_height);
    if (state->scans.exceeded && options.report)
        options.report->refusedScan = state->scans.scan;
    if (state->refusal && options.report)
        options.report->refusal = state->refusal;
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

} // namespace

std::shared_ptr<Image> decodeJpeg(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata) {
    MemoryInput input(data);
    return decodeJpegFrom(input, options, metadata);
}

std::shared_ptr<Image> decodeJpegFile(FileBlocks& file, const ImageDecoder::Options& options,
                                      bool* pastReadLimit) {
    FileInput input(file);
    auto image = decodeJpegFrom(input, options, nullptr);
    if (pastReadLimit)
        *pastReadLimit = !image && input.pastReadLimit();
    return image;
}

std::optional<ImageMetadata> readJpegMetadata(Data data) {
    auto state = std::make_unique<DecodeState>();
    MemoryInput input(data);
    if (!decodeInto(state.get(), input, ~std::uint64_t(0), false))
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
