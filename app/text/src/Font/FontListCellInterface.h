#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace text {

// The interface "FontListCell": the preview filling the cell and the download icon, 14 × 14, in the
// top-right corner.
std::vector<std::shared_ptr<ui::Object>> fontListCellInterface(ui::Object* owner);

} // namespace text
