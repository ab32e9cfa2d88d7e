#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIBackgroundResultViewController": back and save on top, the result preview with its
// tiles, the prompt under it with the expand button beside its title, and the generate button at the
// bottom. Connects the page's outlets and actions.
std::vector<std::shared_ptr<ui::Object>> aiBackgroundResultViewControllerInterface(ui::Object* owner);

} // namespace ai
