#pragma once

#include <gfx/Color.h>
#include <gfx/UserInterfaceStyle.h>

#include <memory>
#include <vector>

namespace ui {
class GradientLayer;
}

namespace ai {

// The AI screens' background: a vertical gradient from top to bottom in the colours of the interface
// style. Screens set the colours again (setGradientColors) whenever their style changes.
std::shared_ptr<ui::GradientLayer> makeGradientLayer(gfx::UserInterfaceStyle style);
// The two colours, top first, for `style` (dark, else light).
std::vector<gfx::Color> gradientColors(gfx::UserInterfaceStyle style);
void setGradientColors(ui::GradientLayer& layer, gfx::UserInterfaceStyle style);

} // namespace ai
