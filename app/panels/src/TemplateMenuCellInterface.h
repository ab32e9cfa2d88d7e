#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace panels {

// The interface "TemplateMenuCell": the pill filling the cell and the title centred on it in
// "SFUIText-Medium" at 14 points, the font the strip measures titles with.
std::vector<std::shared_ptr<ui::Object>> templateMenuCellInterface(ui::Object* owner);

} // namespace panels
