#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIExpandViewController": close, help, undo, redo and save along the top; the canvas area;
// below it the mode switch, the proportion slider or the aspect strip, and the expand button with its
// cover.
std::vector<std::shared_ptr<ui::Object>> aiExpandViewControllerInterface(ui::Object* owner);

} // namespace ai
