#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "RemoveObjectsViewController": close, help and save at the top, the drawing board, the
// step and compare buttons, the brush-size row and the banner at the bottom.
std::vector<std::shared_ptr<ui::Object>> removeObjectsViewControllerInterface(ui::Object* owner);

// The interface "RemoveObjectsMaskGuideViewController": a dimmed cover with the brushing hint.
std::vector<std::shared_ptr<ui::Object>> removeObjectsMaskGuideViewControllerInterface(ui::Object* owner);

} // namespace ai
