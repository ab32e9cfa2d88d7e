#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace editor {

// The canvas aspect panel: cancel on the left, the title in the middle and confirm on the right of a
// top row, the aspect strip below.
std::vector<std::shared_ptr<ui::Object>> aspectSettingsViewInterface(ui::Object* owner);

} // namespace editor
