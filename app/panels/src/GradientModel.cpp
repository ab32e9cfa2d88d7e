#include <panels/GradientModel.h>

#include <panels/LinearGradientFixer.h>

#include <gfx/Context.h>
#include <gfx/Gradient.h>

namespace panels {

void GradientModel::draw(gfx::Context& context, gfx::Size size) const {
    if (colors.empty())
        return;
    const auto [from, to] = LinearGradientFixer::fixPoints(start, end, size.width, size.height);
    // The fixer answers in a y-up space; this context's y points down.
    context.drawLinearGradient(gfx::Gradient(colors, locations), {from.x, size.height - from.y},
                               {to.x, size.height - to.y}, {true, true});
}

} // namespace panels
