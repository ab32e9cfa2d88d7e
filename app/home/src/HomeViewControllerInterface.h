#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace home {

// The interface "HomeViewController": the screen's views, connected to the owner's outlets.
std::vector<std::shared_ptr<ui::Object>> homeViewControllerInterface(ui::Object* owner);

} // namespace home
