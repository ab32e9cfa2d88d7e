#include "Codecs.h"
#include "EncoderRows.h"
#include "PngBands.h"
#include "PngTextReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace gfx::codec {

namespace {

struct Reader {
    Data data;
    std::size_t offset{0};
    // The data ended before the picture did.
    bool ended{false};
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->data.size() - reader->offset) {
        reader->ended = true;
        png_error(png, "truncated");
    }
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
}

void writeToMemory(png_structp png, png_bytep in, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + length);
}

void flushNothing(png_structp) {}

// libpng reports errors by longjmp; silence its stderr output, failures come back as null. Image data
// that stops short of the picture (the last IDAT chunk read, or the compressed stream ended) is data
// ending before the picture does.
void onError(png_structp png, png_const_charp message) {
    if (auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
        reader && std::strstr(message, "Not enough image data"))
        reader->ended = true;
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// Text, profiles and other ancillary chunks are small in real files; a larger one is refused
// rather than allocated. Compressed chunks are held to the same size once inflated, and compressed
// text to one budget for the whole file (PngTextReader).
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedAncillaryChunks = 64;

// The chunks as declared, walked up to IEND: every chunk's length has to fit in what is left of the
// data, so a length field claiming gigabytes costs nothing before the decode is refused.
struct ChunkWalk {
    bool fits{false};
    // A chunk runs past the end of the data.
    bool cutShort{false};
    // What the IDAT chunks hold: deflate makes at most kMaxInflation bytes of each.
    std::uint64_t imageDataBytes{0};
};

ChunkWalk walkChunks(Data data) {
    constexpr std::size_t signatureSize = 8;
    ChunkWalk walk;
    if (data.size() < signatureSize)
        return walk;
    std::size_t offset = signatureSize;
    while (data.size() - offset >= 8) {
        const std::uint8_t* p = data.data() + offset;
        const std::uint32_t length = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        if (length > 0x7fffffffu)
            return walk;
        if (std::uint64_t(length) + 12 > data.size() - offset) {
            walk.cutShort = true;
            return walk;
        }
        if (std::memcmp(p + 4, "IDAT", 4) == 0)
            walk.imageDataBytes += length;
        if (std::memcmp(p + 4, "IEND", 4) == 0)
            break;
        offset += std::size_t(length) + 12;
    }
    walk.fits = true; // a truncated tail is left to libpng, which refuses it when it reads that far
    return walk;
}

// Deflate codes a run of 258 bytes in two bits at best: each byte of image data inflates to at most
// about 1032.
constexpr std::uint64_t kMaxInflation = 1032;

// libpng's own allocations, counted so that what a decode costs beyond its pixels is known, and
// held to a cap per allocation (a refused allocation fails the decode). The cap grows to fit the
// rows once the width is known.
struct AllocationCount {
    std::size_t bytes{0};
    std::size_t largest{kMaxChunkBytes + 4096};
};

png_voidp countedMalloc(png_structp png, png_alloc_size_t size) {
    auto* count = static_cast<AllocationCount*>(png_get_mem_ptr(png));
    if (size > count->largest)
        return nullptr;
    count->bytes += size;
    return std::malloc(size);
}

void countedFree(png_structp, png_voidp pointer) {
    std::free(pointer);
}

struct DecodeState {
    // Set for a pixel decode, which reports a size the limit refused.
    const ImageDecoder::Options* options{nullptr};
    Reader reader;
    AllocationCount allocations;
    Bytes pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width{0};
    png_uint_32 height{0};
    std::uint64_t imageDataBytes{0};
    bool hasAlpha{false};
    // Whether the caller takes the text chunks; a plain pixel decode skips them unread.
    bool textWanted{true};
    ImageMetadata metadata;
    PngTextReader text;
};

// The named fields take the first text of their keyword.
void fillNamedFields(ImageMetadata& metadata) {
    for (const auto& [key, value] : metadata.text) {
        if (key == "Software" && !metadata.software)
            metadata.software = value;
        else if (key == "Description" && !metadata.description)
            metadata.description = value;
        else if (key == "Comment" && !metadata.userComment)
            metadata.userComment = value;
    }
}

// Only heap state is touched after setjmp, so a longjmp back here leaves nothing indeterminate.
bool decodeInto(DecodeState* state, std::uint64_t limit, bool pixelsWanted) {
    const ChunkWalk chunks = walkChunks(state->reader.data);
    state->reader.ended = chunks.cutShort;
    state->imageDataBytes = chunks.imageDataBytes;
    if (!chunks.fits)
        return false;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state->reader, onError, onWarning,
                                               &state->allocations, countedMalloc, countedFree);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = png_create_info_struct(png);
    if (!info || !endInfo || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return false;
    }
    png_set_read_fn(png, &state->reader, readFromMemory);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedAncillaryChunks);
    state->text.install(png, kMaxChunkBytes, state->textWanted);
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &state->width, &state->height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const bool allowed = state->options ? allowedSize(*state->options, state->width, state->height)
                                        : withinLimit(state->width, state->height, limit);
    if (!allowed)
        png_error(png, "too large");
    state->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!pixelsWanted) {
        png_destroy_read_struct(&png, &info, &endInfo);
        state->metadata.text = std::move(state->text.texts());
        fillNamedFields(state->metadata);
        return true;
    }

    // The picture is allocated only when the image data can fill it: its rows as stored (filter bytes
    // left out) cannot be more than the IDAT bytes inflate to.
    const std::uint64_t storedRowBytes =
        (std::uint64_t(state->width) * png_get_channels(png, info) * std::uint64_t(bitDepth) + 7) / 8;
    if (storedRowBytes * state->height > state->imageDataBytes * kMaxInflation) {
        state->reader.ended = true;
        png_error(png, "not enough image data for the picture");
    }

    // Rows are at most 8 bytes a pixel (16-bit RGBA) before the transforms below narrow them.
    state->allocations.largest = std::max(state->allocations.largest, std::size_t(state->width) * 16 + 4096);
    png_set_expand(png); // palette → RGB, low-bit grey → 8 bits, tRNS → alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(state->width) * 4)
        png_error(png, "unexpected layout");

    state->pixels.resize(std::size_t(state->width) * state->height * 4);
    state->rows.resize(state->height);
    for (png_uint_32 y = 0; y < state->height; ++y)
        state->rows[y] = state->pixels.data() + std::size_t(y) * state->width * 4;
    png_read_image(png, state->rows.data());
    png_read_end(png, endInfo);
    png_destroy_read_struct(&png, &info, &endInfo);
    state->metadata.text = std::move(state->text.texts());
    fillNamedFields(state->metadata);
    return true;
}

struct EncodeState {
    Bytes out;
    std::vector<std::uint8_t> scratch;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<png_text> text;
    // The image data when it is compressed ahead, in bands (see PngBands).
    std::vector<PngBands::Band> bands;
};

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// libpng writes the signature, the header and the text; the image data is either compressed by
// libpng row by row or, when `state->bands` holds it, written as it is.
bool encodeInto(EncodeState* state, const EncoderRows* rows, int colorType) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state->out, writeToMemory, flushNothing);
    png_set_IHDR(png, info, png_uint_32(rows->width()), png_uint_32(rows->height()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!state->text.empty())
        png_set_text(png, info, state->text.data(), int(state->text.size()));
    png_write_info(png, info);
    if (!state->bands.empty()) {
        static constexpr png_byte idat[5] = "IDAT";
        static constexpr png_byte iend[5] = "IEND";
        static constexpr std::size_t maxChunk = std::size_t(1) << 30; // PNG chunks stay below 2^31 bytes
        for (const auto& band : state->bands)
            for (std::size_t offset = 0; offset < band.size; offset += maxChunk)
                png_write_chunk(png, idat, band.bytes.get() + offset, std::min(maxChunk, band.size - offset));
        png_write_chunk(png, iend, nullptr, 0);
        png_destroy_write_struct(&png, &info);
        return true;
    }
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // rows stay RGBA in memory
    for (int y = 0; y < rows->height(); ++y)
        png_write_row(png, rows->row(y, state->scratch));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::shared_ptr<Image> decodePng(Data data, const ImageDecoder::Options& options, ImageMetadata* metadata,
                                 std::size_t* libpngBytes) {
    auto state = std::make_unique<DecodeState>();
    state->options = &options;
    state->reader.data = data;
    state->textWanted = metadata != nullptr;
    const bool decoded = decodeInto(state.get(), options.maxPixelCount, true);
    if (state->reader.ended)
        noteTruncated(options);
    if (libpngBytes)
        *libpngBytes = state->allocations.bytes;
    if (!decoded)
        return nullptr;
    if (metadata)
        *metadata = std::move(state->metadata);
    auto image = Image::fromBuffer(Image::Format::RGBA8, int(state->width), int(state->height),
                                   std::move(state->pixels), !state->hasAlpha);
    return image ? image->withScale(options.scale, Image::Orientation::Up) : nullptr;
}

std::optional<ImageMetadata> readPngMetadata(Data data, std::size_t* inflatedTextBytes) {
    auto state = std::make_unique<DecodeState>();
    state->reader.data = data;
    const bool read = decodeInto(state.get(), ~std::uint64_t(0), false);
    if (inflatedTextBytes)
        *inflatedTextBytes = PngTextReader::kBudgetBytes - state->text.budgetLeft();
    if (!read)
        return std::nullopt;
    return std::move(state->metadata);
}

std::optional<Bytes> encodePng(const Image& upright, const ImageMetadata& metadata, bool fast) {
    const bool gray = upright.format() == Image::Format::Gray8;
    const EncoderRows rows(upright, gray ? Image::Format::Gray8 : Image::Format::RGBA8);
    const int colorType = gray                 ? PNG_COLOR_TYPE_GRAY
                          : upright.isOpaque() ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_RGBA;

    auto state = std::make_unique<EncodeState>();
    auto addText = [&](const std::string& key, const std::string& value) {
        state->keys.push_back(key.substr(0, 79)); // PNG keywords are at most 79 bytes
        state->values.push_back(value);
    };
    if (metadata.software)
        addText("Software", *metadata.software);
    if (metadata.description)
        addText("Description", *metadata.description);
    if (metadata.userComment)
        addText("Comment", *metadata.userComment);
    for (const auto& [key, value] : metadata.text)
        if (!key.empty())
            addText(key, value);
    for (std::size_t i = 0; i < state->keys.size(); ++i) {
        png_text entry{};
        // Latin-1 tEXt can only carry ASCII faithfully; anything else goes as UTF-8 iTXt.
        entry.compression = isAscii(state->values[i]) ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        entry.key = state->keys[i].data();
        entry.text = state->values[i].data();
        entry.text_length = state->values[i].size();
        state->text.push_back(entry);
    }
    if (fast) {
        const int channels = gray ? 1 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
        auto bands = PngBands::compress(rows, channels);
        if (!bands)
            return std::nullopt;
        state->bands = std::move(*bands);
        // The whole file in one allocation: the text and header chunks take far less than the slack.
        std::size_t size = 4096;
        for (const auto& key : state->keys)
            size += key.size() + 32;
        for (const auto& value : state->values)
            size += value.size();
        for (const auto& band : state->bands)
            size += band.size + 12 * (1 + band.size / (std::size_t(1) << 30));
        state->out.reserve(size);
    }
    if (!encodeInto(state.get(), &rows, colorType))
        return std::nullopt;
    return std::move(state->out);
}

} // namespace gfx::codec
