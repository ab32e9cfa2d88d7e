#include <editor/RenderComposition.h>

#include <editor/CompositionSnapshot.h>
#include <editor/EditRenderView.h>

#include <core/Logger.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>
#include <ui/GradientLayer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace editor {

namespace {

// The gradient of a layer that draws: shown and with colours (an empty list draws nothing and says
// nothing about opacity).
std::optional<CompositionSnapshot::Gradient> shownGradient(const ui::GradientLayer* gradient) {
    if (!gradient || gradient->isHidden() || gradient->colors().empty())
        return std::nullopt;
    return CompositionSnapshot::Gradient{gradient->colors(), gradient->startPoint(), gradient->endPoint()};
}

std::shared_ptr<gfx::Image> render(const std::shared_ptr<gfx::Image>& image,
                                   const std::optional<CompositionSnapshot::Gradient>& gradient, double width,
                                   double height, const std::function<void(gfx::Context&)>& drawLayers) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return nullptr;
    const int pixelWidth = int(width);
    const int pixelHeight = int(height);

    const bool shown = gradient && !gradient->colors.empty();
    bool opaque = false;
    if (shown)
        opaque = std::all_of(gradient->colors.begin(), gradient->colors.end(),
                             [](const gfx::Color& colour) { return colour.alpha() >= 1; });
    if (image && !image->hasAlpha())
        opaque = true;

    gfx::BitmapContext bitmap(pixelWidth, pixelHeight, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap.isValid()) {
        core::Logger::error("renderComposition: no bitmap of " + std::to_string(pixelWidth) + " x " +
                            std::to_string(pixelHeight));
        return nullptr;
    }
    auto& context = bitmap.context();
    context.setShouldAntialias(true);

    if (shown) {
        auto colors = gradient->colors;
        if (colors.size() == 1)
            colors.push_back(colors.front());
        const auto start = gradient->start;
        const auto end = gradient->end;
        context.drawLinearGradient(gfx::Gradient(std::move(colors)), {start.x * width, start.y * height},
                                   {end.x * width, end.y * height});
    }
    if (image)
        context.drawImage(*image, gfx::Rect{0, 0, double(pixelWidth), double(pixelHeight)});
    drawLayers(context);

    auto result = bitmap.makeImage();
    if (!result || !opaque)
        return result;
    // An opaque picture keeps what was drawn over black, as a format without alpha does.
    return gfx::Image::fromPixels(result->format(), result->pixelWidth(), result->pixelHeight(),
                                  result->pixels(), 0, true);
}

} // namespace

std::shared_ptr<gfx::Image> renderComposition(const std::shared_ptr<gfx::Image>& image,
                                              const ui::GradientLayer* gradient,
                                              std::span<const std::shared_ptr<ui::View>> views, double width,
                                              double height) {
    return render(image, shownGradient(gradient), width, height, [&](gfx::Context& context) {
        for (const auto& view : views)
            if (const auto* layer = dynamic_cast<const EditRenderView*>(view.get()))
                layer->drawIn(context);
    });
}

std::shared_ptr<gfx::Image> renderComposition(const CompositionSnapshot& snapshot,
                                              const std::shared_ptr<gfx::Image>& background) {
    return render(background, snapshot.gradient, snapshot.aspect * snapshot.resolution, snapshot.resolution,
                  [&](gfx::Context& context) {
                      for (const auto& layer : snapshot.layers)
                          layer->drawOnCanvas(context, snapshot.canvas);
                  });
}

} // namespace editor
