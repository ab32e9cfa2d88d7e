#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "CartoonProgressViewController": close at the top, the picture and the waiting text in the
// middle, the banner at the bottom.
std::vector<std::shared_ptr<ui::Object>> cartoonProgressViewControllerInterface(ui::Object* owner);

// The interface "CartoonResultViewController": close at the top, the illustration, the message and the
// action button in the middle, the banner at the bottom.
std::vector<std::shared_ptr<ui::Object>> cartoonResultViewControllerInterface(ui::Object* owner);

} // namespace ai
