#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace panels {

// The interface "BorderSettingView": title row with cancel and confirm, the width slider (0…1) with its
// value in a container, and the two-row collection view; connects the outlets and actions of a
// BorderSettingView owner.
std::vector<std::shared_ptr<ui::Object>> borderSettingViewInterface(ui::Object* owner);

} // namespace panels
