#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "EnhancerViewController": close and save at the top, the before/after view, the compare
// button at its bottom right, and the banner at the bottom.
std::vector<std::shared_ptr<ui::Object>> enhancerViewControllerInterface(ui::Object* owner);

} // namespace ai
