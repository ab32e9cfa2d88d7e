#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace text {

// The interface "TextColorCell": the swatch cell with its no-colour image view, 20 × 20 in the middle.
std::vector<std::shared_ptr<ui::Object>> textColorCellInterface(ui::Object* owner);

} // namespace text
