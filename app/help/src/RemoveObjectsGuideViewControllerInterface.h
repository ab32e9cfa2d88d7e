#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace help {

// The interface "RemoveObjectsGuideViewController", shared by the three feature popups: a card in the
// middle of a clear root view; the owner's outlets and actions are connected.
std::vector<std::shared_ptr<ui::Object>> removeObjectsGuideViewControllerInterface(ui::Object* owner);

} // namespace help
