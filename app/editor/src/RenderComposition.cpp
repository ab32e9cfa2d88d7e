#include <editor/RenderComposition.h>

#include <editor/CompositionSnapshot.h>
#include <editor/EditRenderView.h>
#include <editor/ExportBufferPool.h>

#include <core/Logger.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/Image.h>
#include <ui/GradientLayer.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace editor {

namespace {

// The gradient of a layer that draws: shown and with colours (an empty list draws nothing and says
// nothing about opacity).
std::optional<CompositionSnapshot::Gradient> shownGradient(const ui::GradientLayer* gradient) {
    if (!gradient || gradient->isHidden() || gradient->colors().empty())
        return std::nullopt;
    return CompositionSnapshot::Gradient{gradient->colors(), gradient->startPoint(), gradient->endPoint()};
}

// Draws layer `index` of the composition into the context.
using DrawLayer = std::function<void(gfx::Context&, std::size_t index)>;

// The gradient and the background image over the whole bitmap.
void drawBackground(gfx::Context& context, const std::shared_ptr<gfx::Image>& image,
                    const std::optional<CompositionSnapshot::Gradient>& gradient, double width,
                    double height) {
    context.setShouldAntialias(true);
    const bool shown = gradient && !gradient->colors.empty();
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
        context.drawImage(*image, gfx::Rect{0, 0, std::floor(width), std::floor(height)});
}

std::shared_ptr<gfx::Image> render(const std::shared_ptr<gfx::Image>& image,
                                   const std::optional<CompositionSnapshot::Gradient>& gradient, double width,
                                   double height, ExportBufferPool* buffers, std::size_t layerCount,
                                   const DrawLayer& drawLayer) {
    const std::size_t bytes = ExportBufferPool::bytesFor(width, height);
    if (bytes == 0)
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

    // Drawn in place into a zero-filled buffer that becomes the picture's own: no clearing, no copy, and
    // with a buffer made ready beforehand, no page faults either.
    auto pixels = buffers ? buffers->take(bytes) : std::vector<std::uint8_t>(bytes);
    // A layer that leaves the drawing in error (after which nothing drawn would show) is left out, and the
    // picture drawn again from the start without it: the layers around it are kept.
    std::vector<bool> leftOut(layerCount, false);
    for (bool complete = false; !complete;) {
        gfx::BitmapContext bitmap(pixels, pixelWidth, pixelHeight, 0,
                                  gfx::BitmapContext::ByteLayout::BGRAPremultipliedFirst);
        if (!bitmap.isValid()) {
            core::Logger::error("renderComposition: no bitmap of " + std::to_string(pixelWidth) + " x " +
                                std::to_string(pixelHeight));
            return nullptr;
        }
        auto& context = bitmap.context();
        drawBackground(context, image, gradient, width, height);
        complete = true;
        for (std::size_t i = 0; i < layerCount && complete; ++i) {
            if (leftOut[i])
                continue;
            drawLayer(context, i);
            if (context.hasFailed()) {
                core::Logger::error("renderComposition: layer " + std::to_string(i) +
                                    " left the drawing in error; the picture is drawn again without it");
                leftOut[i] = true;
                complete = false;
            }
        }
        if (complete) {
            bitmap.flush();
        } else {
            // The drawing so far is dropped with its context; the next attempt starts from zeros again.
            std::fill(pixels.begin(), pixels.end(), std::uint8_t(0));
        }
    }
    // An opaque picture keeps what was drawn over black, as a format without alpha does.
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, pixelWidth, pixelHeight,
                                  std::move(pixels), opaque);
}

} // namespace

std::shared_ptr<gfx::Image> renderComposition(const std::shared_ptr<gfx::Image>& image,
                                              const ui::GradientLayer* gradient,
                                              std::span<const std::shared_ptr<ui::View>> views, double width,
                                              double height) {
    std::vector<const EditRenderView*> layers;
    for (const auto& view : views)
        if (const auto* layer = dynamic_cast<const EditRenderView*>(view.get()))
            layers.push_back(layer);
    return render(image, shownGradient(gradient), width, height, nullptr, layers.size(),
                  [&](gfx::Context& context, std::size_t index) { layers[index]->drawIn(context); });
}

std::shared_ptr<gfx::Image> renderComposition(const CompositionSnapshot& snapshot,
                                              const std::shared_ptr<gfx::Image>& background,
                                              ExportBufferPool* buffers) {
    return render(background, snapshot.gradient, snapshot.aspect * snapshot.resolution, snapshot.resolution,
                  buffers, snapshot.layers.size(), [&](gfx::Context& context, std::size_t index) {
                      snapshot.layers[index]->drawOnCanvas(context, snapshot.canvas);
                  });
}

} // namespace editor
