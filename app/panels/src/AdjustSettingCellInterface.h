#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace panels {

// The interface "AdjustSettingCell": a 24-point icon centred at the top, the changed dot beside its top
// right corner, the title on one line below.
std::vector<std::shared_ptr<ui::Object>> adjustSettingCellInterface(ui::Object* owner);

} // namespace panels
