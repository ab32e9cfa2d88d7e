#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace foundation {

// The interface "NetworkStatusViewController": the page's views, connected to the owner's outlets.
std::vector<std::shared_ptr<ui::Object>> networkStatusViewControllerInterface(ui::Object* owner);

} // namespace foundation
