#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace foundation {

// The alert card's interface: a full-screen root with the card centred in it.
std::vector<std::shared_ptr<ui::Object>> alertViewControllerInterface(ui::Object* owner);

} // namespace foundation
