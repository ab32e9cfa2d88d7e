#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIAvatarResultViewController": the failure page over its parent's whole view.
std::vector<std::shared_ptr<ui::Object>> aiAvatarResultViewControllerInterface(ui::Object* owner);

} // namespace ai
