#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace home {

// The interface "CreationKitsCell": one kit cell with its outlets connected to itself.
std::vector<std::shared_ptr<ui::Object>> creationKitsCellInterface(ui::Object* owner);

} // namespace home
