#pragma once

#include <ui/ImageRenderingMode.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// An image that carries how views should draw it (its rendering mode) and,
// when it came from a bundle's asset folder, which asset it is (so a view can
// show the asset's variant for its own appearance). It shares the pixels of
// the image it was made from. Any thread.
class AssetImage final : public gfx::Image {
public:
    // Where an image of the asset folder came from.
    struct Source {
        std::filesystem::path bundlePath;
        std::string name;
        // This is the dark variant; the asset has one.
        bool dark{false};
        bool hasDark{false};
    };

    AssetImage(const gfx::Image& image, ImageRenderingMode mode, std::optional<Source> source = std::nullopt)
        : gfx::Image(image), m_mode(mode), m_source(std::move(source)) {}

    ImageRenderingMode renderingMode() const { return m_mode; }
    const std::optional<Source>& source() const { return m_source; }

    // The same pixels with another rendering mode (an asset image stays that asset).
    static std::shared_ptr<AssetImage> withRenderingMode(const gfx::Image& image, ImageRenderingMode mode);
    // The rendering mode of any image (Automatic for plain images).
    static ImageRenderingMode renderingModeOf(const gfx::Image& image);
    // True when views should tint the image rather than draw its colours.
    static bool isTemplate(const gfx::Image& image) {
        return renderingModeOf(image) == ImageRenderingMode::AlwaysTemplate;
    }
    // The image's shape (its alpha) filled with `color` (resolved for
    // `style`), as premultiplied BGRA at the same scale; drawn as-is.
    static std::shared_ptr<gfx::Image> tinted(const gfx::Image& image, const gfx::Color& color,
                                              gfx::UserInterfaceStyle style = gfx::UserInterfaceStyle::Light);

private:
    ImageRenderingMode m_mode;
    std::optional<Source> m_source;
};

} // namespace ui
