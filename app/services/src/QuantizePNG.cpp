#include <aiservices/QuantizePNG.h>

#include <libimagequant.h>
#include <lodepng.h>

#include <cstdlib>
#include <memory>

namespace aiservices {

namespace {

// Owners of the libraries' objects, so that every way out frees them.
struct MallocFree {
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

} // namespace

std::optional<std::vector<std::uint8_t>> quantizePNG(std::span<const std::uint8_t> png, int maximumQuality) {
    unsigned char* decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    unsigned failure = lodepng_decode32(&decoded, &width, &height, png.data(), png.size());
    Buffer pixels(decoded);
    if (failure || !pixels || width == 0 || height == 0)
        return std::nullopt;

    std::unique_ptr<liq_attr, AttrDestroy> attributes(liq_attr_create());
    if (!attributes || liq_set_quality(attributes.get(), 0, maximumQuality) != LIQ_OK)
        return std::nullopt;
    std::unique_ptr<liq_image, ImageDestroy> image(liq_image_create_rgba(
        attributes.get(), pixels.get(), static_cast<int>(width), static_cast<int>(height), 0));
    if (!image)
        return std::nullopt;
    liq_result* quantized = nullptr;
    if (liq_image_quantize(image.get(), attributes.get(), &quantized) != LIQ_OK || !quantized)
        return std::nullopt;
    std::unique_ptr<liq_result, ResultDestroy> result(quantized);

    liq_set_dithering_level(result.get(), 1.0f);
    std::vector<unsigned char> indices(static_cast<std::size_t>(width) * height);
    if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) != LIQ_OK)
        return std::nullopt;
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette)
        return std::nullopt;

    EncoderState state;
    auto* encoder = state.get();
    encoder->info_raw.colortype = LCT_PALETTE;
    encoder->info_raw.bitdepth = 8;
    encoder->info_png.color.colortype = LCT_PALETTE;
    encoder->info_png.color.bitdepth = 8;
    for (unsigned i = 0; i < palette->count; ++i) {
        const auto& entry = palette->entries[i];
        if (lodepng_palette_add(&encoder->info_png.color, entry.r, entry.g, entry.b, entry.a) ||
            lodepng_palette_add(&encoder->info_raw, entry.r, entry.g, entry.b, entry.a))
            return std::nullopt;
    }
    unsigned char* encoded = nullptr;
    std::size_t encodedSize = 0;
    failure = lodepng_encode(&encoded, &encodedSize, indices.data(), width, height, encoder);
    Buffer output(encoded);
    if (failure || !output || encodedSize == 0)
        return std::nullopt;
    return std::vector<std::uint8_t>(output.get(), output.get() + encodedSize);
}

} // namespace aiservices
