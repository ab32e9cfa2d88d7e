#pragma once

#include <ui/ImageRenderingMode.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <memory>

namespace ui {

// An image that carries how views should draw it (its rendering mode). It
// shares the pixels of the image it was made from. Any thread.
class AssetImage final : public gfx::Image {
public:
    AssetImage(const gfx::Image& image, ImageRenderingMode mode) : gfx::Image(image), m_mode(mode) {}

    ImageRenderingMode renderingMode() const { return m_mode; }

    // The same pixels with another rendering mode.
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
};

} // namespace ui
