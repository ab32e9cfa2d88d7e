#pragma once

#include <gfx/Size.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace gfx {
class Image;
}

namespace cutout {

// The source of one shape: an SVG file's bytes, known to render, with the picture's natural size. The
// shape model reads the bytes each time the shape is drawn; the SVG library reads only what it writes.
// A value; any thread.
class SVGDocument {
public:
    // Shapes are small outlines: anything larger is refused rather than rendered.
    static constexpr std::size_t maxBytes = std::size_t(1) << 20;
    // A shape is drawn at its natural size (in the shape menu), which costs the document nothing to
    // declare: one declaring more pixels than this is refused.
    static constexpr std::uint64_t maxNaturalPixels = 16'000'000;

    // The file's document; none when it is missing, larger than maxBytes, not SVG, larger than
    // maxNaturalPixels, refused by the shape model (a shape store file counts as coming from the network,
    // built-in shapes included) or renders nothing.
    static std::optional<SVGDocument> open(const std::filesystem::path& path);
    // The same for bytes in memory.
    static std::optional<SVGDocument> fromData(std::string bytes);
    // The file's picture at its natural size, as open() and then render() at naturalSize() give it, for one
    // drawing instead of two (the size comes from the shape model without drawing); null when open() would
    // give no document.
    static std::shared_ptr<gfx::Image> iconAtNaturalSize(const std::filesystem::path& path);

    // The size the document declares (its view box when it declares none), in points.
    gfx::Size naturalSize() const { return m_naturalSize; }
    // The picture rendered to fit `size` points at scale 1; null when nothing renders.
    std::shared_ptr<gfx::Image> render(gfx::Size size) const;
    const std::string& data() const { return m_data; }

private:
    SVGDocument(std::string data, gfx::Size naturalSize)
        : m_data(std::move(data)), m_naturalSize(naturalSize) {}

    std::string m_data;
    gfx::Size m_naturalSize;
};

} // namespace cutout
