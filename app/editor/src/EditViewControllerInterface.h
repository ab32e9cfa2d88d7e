#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace editor {

// The editor screen's views, connected to an EditViewController owner's outlets.
std::vector<std::shared_ptr<ui::Object>> editViewControllerInterface(ui::Object* owner);

} // namespace editor
