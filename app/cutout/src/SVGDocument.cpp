/*
 * Holds a shape as its SVG bytes together with its natural size, and draws it at whatever size is
 * asked. Bytes from a file or from memory pass a size limit and a type check before the decoder
 * reads them. A document is made only when the natural size is positive on both sides. Failures
 * come back as an empty optional or a null image.
 */
#include <cutout/SVGDocument.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <fstream>
#include <span>
#include <system_error>

namespace cutout {

namespace {

// A view, not a copy: the string must stay alive and unchanged for as long as the span is used.
std::span<const std::uint8_t> bytesOf(const std::string& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// The file's bytes; none when it is missing or larger than `maxBytes`.
std::optional<std::string> readShapeFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes(size, '\0');
    file.read(bytes.data(), std::streamsize(size));
    // The file can shrink between the size query and the read; a partial shape is refused rather
    // than passed on.
    if (std::size_t(file.gcount()) != size)
        return std::nullopt;
    return bytes;
}

// The options a shape is read with at its natural size.
gfx::ImageDecoder::Options naturalSizeOptions() {
    gfx::ImageDecoder::Options options;
    options.allowSvg = true;
    options.maxPixelCount = SVGDocument::maxNaturalPixels;
    return options;
}

// fromData also takes bytes that never went through readShapeFile, so the size limit is tested
// here as well.
bool isShapeData(const std::string& bytes) {
    return !bytes.empty() && bytes.size() <= SVGDocument::maxBytes &&
           gfx::ImageDecoder::sniff(bytesOf(bytes)) == gfx::ImageDecoder::Type::Svg;
}

} // namespace

std::optional<SVGDocument> SVGDocument::open(const std::filesystem::path& path) {
    auto bytes = readShapeFile(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    return fromData(std::move(*bytes));
}

std::optional<SVGDocument> SVGDocument::fromData(std::string bytes) {
    if (!isShapeData(bytes))
        return std::nullopt;
    // The decoded image serves only to prove that the bytes can be read and to give the natural
    // size. It is then dropped, and render draws again from the bytes.
    auto decoded = gfx::ImageDecoder::decode(bytesOf(bytes), naturalSizeOptions());
    if (!decoded)
        return std::nullopt;
    const gfx::Size natural = (*decoded)->size();
    if (!(natural.width > 0 && natural.height > 0))
        return std::nullopt;
    return SVGDocument(std::move(bytes), natural);
}

std::shared_ptr<gfx::Image> SVGDocument::iconAtNaturalSize(const std::filesystem::path& path) {
    const auto bytes = readShapeFile(path, maxBytes);
    if (!bytes || !isShapeData(*bytes))
        return nullptr;
    // The natural size from the shape model's reading and price, without drawing: one drawing, not two.
    const auto natural = gfx::ImageDecoder::svgSize(bytesOf(*bytes), naturalSizeOptions());
    if (!natural || !(natural->width > 0 && natural->height > 0))
        return nullptr;
    return SVGDocument(*bytes, *natural).render(*natural);
}

std::shared_ptr<gfx::Image> SVGDocument::render(gfx::Size size) const {
    if (!(size.width > 0 && size.height > 0))
        return nullptr;
    // These are the decoder's default options: maxNaturalPixels is set only where a shape is read
    // at its natural size, not for a size the caller chose.
    auto rendered = gfx::ImageDecoder::renderSvg(bytesOf(m_data), size, gfx::ImageDecoder::Options{});
    return rendered ? *rendered : nullptr;
}

} // namespace cutout
