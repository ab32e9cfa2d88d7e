#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace editor {

// The interface "EditSortCell": a 44 × 44 tile centred in the row with the thumbnail inset by 4.
std::vector<std::shared_ptr<ui::Object>> editSortCellInterface(ui::Object* owner);

} // namespace editor
