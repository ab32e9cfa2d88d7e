#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace home {

// The interface "NewVersionViewController": the backdrop with the card, its outlets and actions connected
// to the owning page.
std::vector<std::shared_ptr<ui::Object>> newVersionViewControllerInterface(ui::Object* owner);

} // namespace home
