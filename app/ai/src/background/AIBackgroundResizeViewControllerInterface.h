#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIBackgroundResizeViewController": back and title, the placement, the ratio strip, the
// continue button, the banner container, and the first-use guide over everything.
std::vector<std::shared_ptr<ui::Object>> aiBackgroundResizeViewControllerInterface(ui::Object* owner);

} // namespace ai
