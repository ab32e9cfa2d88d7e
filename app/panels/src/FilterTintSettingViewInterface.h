#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace panels {

// The interface "FilterTintSettingView": close and confirm at the ends of the top row with the two tab
// buttons centred between them, the swatch row below, the intensity slider at the bottom.
std::vector<std::shared_ptr<ui::Object>> filterTintSettingViewInterface(ui::Object* owner);

} // namespace panels
