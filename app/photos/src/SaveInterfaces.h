#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace photos {

// The interface builders of the save page and the export resolution menu.
std::vector<std::shared_ptr<ui::Object>> saveResultViewControllerInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> resolutionOptionItemViewInterface(ui::Object* owner);

} // namespace photos
