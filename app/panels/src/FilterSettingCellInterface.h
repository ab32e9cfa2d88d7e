#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace panels {

// The interface "FilterSettingCell": the preview filling the tile's width above a 16-point title line,
// the download badge in the preview's bottom-right corner.
std::vector<std::shared_ptr<ui::Object>> filterSettingCellInterface(ui::Object* owner);

} // namespace panels
