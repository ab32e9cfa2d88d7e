#include <cutout/SVGDocument.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <fstream>
#include <span>
#include <system_error>

namespace cutout {

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

} // namespace

std::optional<SVGDocument> SVGDocument::open(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes(size, '\0');
    file.read(bytes.data(), std::streamsize(size));
    if (std::size_t(file.gcount()) != size)
        return std::nullopt;
    return fromData(std::move(bytes));
}

std::optional<SVGDocument> SVGDocument::fromData(std::string bytes) {
    if (bytes.empty() || bytes.size() > maxBytes)
        return std::nullopt;
    const auto data = bytesOf(bytes);
    if (gfx::ImageDecoder::sniff(data) != gfx::ImageDecoder::Type::Svg)
        return std::nullopt;
    gfx::ImageDecoder::Options options;
    options.allowSvg = true;
    options.maxPixelCount = maxNaturalPixels;
    // Read and priced at its natural size, not drawn: the shape menu draws it there next.
    const auto natural = gfx::ImageDecoder::svgSize(data, options);
    if (!natural || !(natural->width > 0 && natural->height > 0))
        return std::nullopt;
    return SVGDocument(std::move(bytes), *natural);
}

std::shared_ptr<gfx::Image> SVGDocument::render(gfx::Size size) const {
    if (!(size.width > 0 && size.height > 0))
        return nullptr;
    auto rendered = gfx::ImageDecoder::renderSvg(bytesOf(m_data), size, gfx::ImageDecoder::Options{});
    return rendered ? *rendered : nullptr;
}

} // namespace cutout
