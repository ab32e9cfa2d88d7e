#pragma once

#include <functional>

namespace ui {
class View;
}

namespace ai {

// Blinks `view`: its layer's opacity goes linearly from 1 to 0.3 and back, `repeatCount` times over
// `duration` seconds in all, under the animation key "opacity". When that ends every animation of
// the layer is removed and `completion` runs (on the main queue).
void flash(ui::View& view, int repeatCount, double duration, std::function<void()> completion = {});

} // namespace ai
