#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace text {

// The interface "InnerTextStyleCell": the plain-style image 20 × 20 in the middle, and the shadowed
// sample under the plain one, both filling the cell with the letter centred.
std::vector<std::shared_ptr<ui::Object>> innerTextStyleCellInterface(ui::Object* owner);

} // namespace text
