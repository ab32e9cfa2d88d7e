#include <foundation/ImageUtilities.h>

#include <core/Logger.h>
#include <core/RunLoop.h>
#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>
#include <gfx/Path.h>
#include <ui/Application.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <atomic>
#include <cmath>

namespace foundation {

namespace ImageUtilities {

namespace {

double mainScreenScale() {
    // Windows belong to the main thread; workers use what it saw last.
    static std::atomic<double> lastSeen{1};
    if (core::RunLoop::isMainThread()) {
        auto window = ui::Application::shared().keyWindow();
        lastSeen.store(window && window->scale() > 0 ? window->scale() : 1);
    }
    return lastSeen.load();
}

// The stored pixels as drawn at one pixel per point, ignoring the orientation.
ImagePtr storedPixels(const gfx::Image& image) {
    return image.withScale(1, gfx::Image::Orientation::Up);
}

ImagePtr compositeDestinationIn(const ImagePtr& image, const gfx::Image& mask, const char* operation) {
    const gfx::Rect all{0, 0, double(image->pixelWidth()), double(image->pixelHeight())};
    gfx::ImageRenderer renderer(all.size, 1, false);
    auto result = renderer.image([&](gfx::Context& context) {
        context.drawImage(*storedPixels(*image), all);
        context.setBlendMode(gfx::BlendMode::DestinationIn);
        context.drawImage(*storedPixels(mask), all);
    });
    if (!result) {
        core::Logger::error(std::string(operation) + ": compositing failed, keeping the unmasked image");
        return image;
    }
    return result;
}

// Alpha of a stored pixel in any of the image formats.
struct AlphaReader {
    const gfx::Image& image;

    std::uint8_t operator()(const std::uint8_t* row, int x) const {
        switch (image.format()) {
        case gfx::Image::Format::BGRA8Premultiplied:
        case gfx::Image::Format::RGBA8:
            return row[x * 4 + 3];
        case gfx::Image::Format::A8:
            return row[x];
        case gfx::Image::Format::Gray8:
            break;
        }
        return 255;
    }
};

} // namespace

ImagePtr masked(const ImagePtr& image, const gfx::Image& mask) {
    if (!image) {
        core::Logger::error("masked: no image to mask");
        return image;
    }
    return compositeDestinationIn(image, mask, "masked");
}

ImagePtr applyingMaskImage(const ImagePtr& image, const ImagePtr& mask) {
    if (!image) {
        core::Logger::error("applyingMaskImage: no image to mask");
        return image;
    }
    if (!mask) {
        core::Logger::error("applyingMaskImage: no mask image, keeping the unmasked image");
        return image;
    }
    return compositeDestinationIn(image, *mask, "applyingMaskImage");
}

ImagePtr trimmedToAlpha(const ImagePtr& image) {
    if (!image)
        return image;
    // Alpha 0...10 counts as transparent: faint fringes left by matting should not widen the crop.
    constexpr std::uint8_t minimumAlpha = 11;
    const int width = image->pixelWidth();
    const int height = image->pixelHeight();
    const AlphaReader alpha{*image};
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = image->row(y);
        for (int x = 0; x < width; ++x) {
            if (alpha(row, x) < minimumAlpha)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return image->withScale(image->scale(), image->orientation());
    auto crop = image->cropped(gfx::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1));
    if (!crop)
        return image;
    return crop->withScale(image->scale(), image->orientation());
}

ImagePtr resized(const gfx::Image& image, gfx::Size size, double scale,
                 std::optional<ui::ContentMode> contentMode) {
    gfx::ImageRenderer renderer(size, scale, !image.hasAlpha());
    const gfx::Rect canvas{0, 0, size.width, size.height};
    return renderer.image([&](gfx::Context& context) {
        context.drawImage(image,
                          contentMode ? rectForContentMode(*contentMode, image.size(), canvas) : canvas);
    });
}

ImagePtr padded(const ImagePtr& image, double margin) {
    if (!image)
        return image;
    const double inset = margin / image->scale();
    const gfx::Size size = image->size();
    gfx::ImageRenderer renderer({size.width + 2 * inset, size.height + 2 * inset}, image->scale(), false);
    auto result = renderer.image([&](gfx::Context& context) {
        context.drawImage(*image, gfx::Point{inset, inset});
    });
    if (!result) {
        core::Logger::error("padded: nothing to draw into, keeping the unpadded image");
        return image;
    }
    return result;
}

ImagePtr flipped(const gfx::Image& image, int direction) {
    const gfx::Size size = image.size();
    const double sx = direction == 1 ? 1 : -1;
    const double sy = direction == 0 ? 1 : -1;
    gfx::ImageRenderer renderer(size, mainScreenScale(), false);
    return renderer.image([&](gfx::Context& context) {
        context.translate(size.width / 2, size.height / 2);
        context.scale(sx, sy);
        context.translate(-size.width / 2, -size.height / 2);
        context.drawImage(image, gfx::Point{0, 0});
    });
}

ImagePtr fromColor(const gfx::Color& color, bool ellipse, gfx::Size size, double scale) {
    gfx::ImageRenderer renderer(size, scale > 0 ? scale : mainScreenScale(), false);
    const gfx::Rect rect{0, 0, size.width, size.height};
    return renderer.image([&](gfx::Context& context) {
        context.setFillColor(color);
        context.fillPath(ellipse ? gfx::Path::ellipse(rect) : gfx::Path::rect(rect), gfx::FillRule::NonZero);
    });
}

std::optional<std::vector<std::uint8_t>> compressedJPEG(const gfx::Image& image, std::size_t limit, int tries,
                                                        double quality) {
    for (;;) {
        auto data = gfx::ImageEncoder::jpeg(image, quality);
        if (!data || tries < 2 || data->size() < limit)
            return data;
        --tries;
        quality *= 0.9;
    }
}

ImagePtr decoded(std::span<const std::uint8_t> data) {
    if (data.empty())
        return nullptr;
    gfx::ImageDecoder::Options options;
    options.scale = mainScreenScale();
    return gfx::ImageDecoder::decode(data, options);
}

ImagePtr snapshotImage(ui::View& view, bool afterScreenUpdates, std::optional<gfx::Size> size, double scale) {
    if (scale <= 0)
        scale = mainScreenScale();
    if (afterScreenUpdates)
        view.layoutIfNeeded();
    const gfx::Rect bounds = view.bounds();
    gfx::ImageRenderer renderer(size.value_or(bounds.standardized().size), scale, false);
    auto hierarchy = view.snapshot(scale);
    return renderer.image([&](gfx::Context& context) {
        if (hierarchy)
            context.drawImage(*hierarchy, bounds);
    });
}

gfx::Rect rectForContentMode(ui::ContentMode mode, gfx::Size contentSize, const gfx::Rect& bounds) {
    const gfx::Rect box = bounds.standardized();
    const double cx = box.midX();
    const double cy = box.midY();
    double w = std::abs(contentSize.width);
    double h = std::abs(contentSize.height);
    switch (mode) {
    case ui::ContentMode::ScaleAspectFit:
    case ui::ContentMode::ScaleAspectFill: {
        constexpr double tiny = 0.01;
        if (box.width() < tiny || box.height() < tiny || w < tiny || h < tiny)
            return {cx, cy, 0, 0};
        const bool contentIsWider = w / h >= box.width() / box.height();
        const bool byWidth =
            mode == ui::ContentMode::ScaleAspectFit ? contentIsWider : w / h < box.width() / box.height();
        const double factor = byWidth ? box.width() / w : box.height() / h;
        w *= factor;
        h *= factor;
        return {cx - w / 2, cy - h / 2, w, h};
    }
    case ui::ContentMode::Center:
        return {cx - w / 2, cy - h / 2, w, h};
    case ui::ContentMode::Top:
        return {cx - w / 2, box.minY(), w, h};
    case ui::ContentMode::Bottom:
        return {cx - w / 2, box.maxY() - h, w, h};
    case ui::ContentMode::Left:
        return {box.minX(), cy - h / 2, w, h};
    case ui::ContentMode::Right:
        return {box.maxX() - w, cy - h / 2, w, h};
    case ui::ContentMode::TopLeft:
        return {box.minX(), box.minY(), w, h};
    case ui::ContentMode::TopRight:
        return {box.maxX() - w, box.minY(), w, h};
    case ui::ContentMode::BottomLeft:
        return {box.minX(), box.maxY() - h, w, h};
    case ui::ContentMode::BottomRight:
        return {box.maxX() - w, box.maxY() - h, w, h};
    case ui::ContentMode::ScaleToFill:
    case ui::ContentMode::Redraw:
        break;
    }
    return box;
}

} // namespace ImageUtilities

} // namespace foundation
