/*
 * Re-encodes a PNG with a reduced palette: lodepng decodes it to RGBA, libimagequant chooses the
 * colours and maps each pixel to a palette index, and lodepng encodes the indices with that
 * palette. Library objects go into owners as they are made, so an early return frees them. Input
 * that does not decode or has no pixels gives "undecodable"; later failures go through
 * paletteFailure as "encoding-failed".
 */
#include <aiservices/QuantizePNG.h>

#include <libimagequant.h>
#include <lodepng.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace aiservices {

namespace {

// Owners of the libraries' objects, so that every way out frees them.
struct MallocFree {
    // lodepng allocates its buffers with malloc, so delete[] would be the wrong way to release
    // them.
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
struct AttrDestroy {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageDestroy {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultDestroy {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
using Buffer = std::unique_ptr<unsigned char, MallocFree>;

// Ties the encoder settings to a scope. Copying is deleted because the state points to heap memory
// such as its palettes, and two copies would both free it.
class EncoderState {
public:
    EncoderState() { lodepng_state_init(&m_state); }
    ~EncoderState() { lodepng_state_cleanup(&m_state); }
    EncoderState(const EncoderState&) = delete;
    EncoderState& operator=(const EncoderState&) = delete;
    LodePNGState* get() { return &m_state; }

private:
    LodePNGState m_state;
};

// The libraries' own words for a failure, for the message.
std::string liqReason(liq_error error) {
    switch (error) {
    // Reached when the quantiser reports success but hands back a null result.
    case LIQ_OK:
        return "no result";
    case LIQ_QUALITY_TOO_LOW:
        return "quality too low";
    case LIQ_VALUE_OUT_OF_RANGE:
        return "value out of range";
    case LIQ_OUT_OF_MEMORY:
        return "out of memory";
    case LIQ_ABORTED:
        return "aborted";
    case LIQ_BUFFER_TOO_SMALL:
        return "buffer too small";
    case LIQ_INVALID_POINTER:
        return "invalid pointer";
    case LIQ_UNSUPPORTED:
        return "unsupported";
    default:
        return "error " + std::to_string(static_cast<int>(error));
    }
}

core::Unexpected<core::Error> paletteFailure(const std::string& why) {
    return core::failure("encoding-failed", "the palette PNG cannot be made: " + why);
}

} // namespace

core::Expected<std::vector<std::uint8_t>> quantizePNG(std::span<const std::uint8_t> png, int maximumQuality) {
    unsigned char* decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    unsigned failure = lodepng_decode32(&decoded, &width, &height, png.data(), png.size());
    // Owned before the error check, so that a buffer left behind by a failed decode is freed too.
    Buffer pixels(decoded);
    if (failure)
        return core::failure("undecodable",
                             std::string("the PNG does not decode: ") + lodepng_error_text(failure));
    if (!pixels || width == 0 || height == 0)
        return core::failure("undecodable", "the PNG has no pixels");

    std::unique_ptr<liq_attr, AttrDestroy> attributes(liq_attr_create());
    if (!attributes)
        return paletteFailure("no quantiser");
    // The minimum of 0 means that no result is refused for poor quality, while the maximum limits
    // how faithful the palette tries to be. A maximum outside 0 to 100 is refused here.
    if (auto set = liq_set_quality(attributes.get(), 0, maximumQuality); set != LIQ_OK)
        return paletteFailure("maximum quality " + std::to_string(maximumQuality) + ": " + liqReason(set));
    // The image refers to these pixels without copying them, so the buffer must outlive it; locals
    // are destroyed in reverse order, which ensures that. The last argument, a gamma of 0, selects
    // the library's default.
    std::unique_ptr<liq_image, ImageDestroy> image(liq_image_create_rgba(
        attributes.get(), pixels.get(), static_cast<int>(width), static_cast<int>(height), 0));
    if (!image)
        return paletteFailure("the quantiser refuses a " + std::to_string(width) + " x " +
                              std::to_string(height) + " image");
    liq_result* quantized = nullptr;
    if (auto made = liq_image_quantize(image.get(), attributes.get(), &quantized);
        made != LIQ_OK || !quantized)
        return paletteFailure("no palette within quality 0..." + std::to_string(maximumQuality) + " (" +
                              liqReason(made) + ")");
    std::unique_ptr<liq_result, ResultDestroy> result(quantized);

    // Dithering takes effect during remapping, so the level must be set before the indices are
    // written.
    liq_set_dithering_level(result.get(), 1.0f);
    // One byte per pixel. The cast makes the product a size_t, where 70000 x 70000 would overflow
    // 32 bits.
    std::vector<unsigned char> indices(static_cast<std::size_t>(width) * height);
    if (auto written = liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size());
        written != LIQ_OK)
        return paletteFailure("remapping: " + liqReason(written));
    // Fetched after remapping, which may still adjust the colours. The palette belongs to the
    // result and is valid only as long as it lives.
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette)
        return paletteFailure("no palette");

    EncoderState state;
    auto* encoder = state.get();
    // info_raw describes the indices handed in, info_png the file to write.
    encoder->info_raw.colortype = LCT_PALETTE;
    encoder->info_raw.bitdepth = 8;
    encoder->info_png.color.colortype = LCT_PALETTE;
    encoder->info_png.color.bitdepth = 8;
    // Both palettes get the same entries in the same order, because a pixel value of n means entry
    // n in each.
    for (unsigned i = 0; i < palette->count; ++i) {
        const auto& entry = palette->entries[i];
        if (unsigned added =
                lodepng_palette_add(&encoder->info_png.color, entry.r, entry.g, entry.b, entry.a);
            added)
            return paletteFailure(lodepng_error_text(added));
        if (unsigned added = lodepng_palette_add(&encoder->info_raw, entry.r, entry.g, entry.b, entry.a);
            added)
            return paletteFailure(lodepng_error_text(added));
    }
    unsigned char* encoded = nullptr;
    std::size_t encodedSize = 0;
    failure = lodepng_encode(&encoded, &encodedSize, indices.data(), width, height, encoder);
    Buffer output(encoded);
    if (failure)
        return paletteFailure(lodepng_error_text(failure));
    if (!output || encodedSize == 0)
        return paletteFailure("the encoder wrote nothing");
    // Copied out, since the encoder's buffer is freed on return.
    return std::vector<std::uint8_t>(output.get(), output.get() + encodedSize);
}

} // namespace aiservices
