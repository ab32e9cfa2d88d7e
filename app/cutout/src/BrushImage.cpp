/*
 * Draws a round brush image with a solid red core and a rim that fades to transparent.
 */
#include <cutout/BrushImage.h>

#include <foundation/ScreenMetrics.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Gradient.h>
#include <gfx/ImageRenderer.h>

namespace cutout {

std::shared_ptr<gfx::Image> brushImage(double size, double softness) {
    gfx::ImageRenderer renderer({size, size}, foundation::screenScale(), false);
    return renderer.image([&](gfx::Context& context) {
        const gfx::Color solid = gfx::Color::rgb(1, 0, 0, 1);
        // Softness is the percentage of the radius that fades. At 20 the middle stop is 0.8, so a
        // brush of size 90 is solid up to radius 36 and gone at 45.
        gfx::Gradient gradient({solid, solid, gfx::Color::rgb(253.0 / 255, 0, 0, 0)},
                               {0, 1 - softness / 100, 1});
        const gfx::Point center{size / 2, size / 2};
        // Solid inside the start, nothing beyond the rim.
        context.drawRadialGradient(gradient, center, 0, center, size / 2,
                                   gfx::GradientOptions{.drawsBeforeStart = true, .drawsAfterEnd = false});
    });
}

} // namespace cutout
