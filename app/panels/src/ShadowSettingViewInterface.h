#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace panels {

// The interface "ShadowSettingView": title row with cancel and confirm, the tab control's container and
// the tab row; connects the outlets and actions of a ShadowSettingView owner.
std::vector<std::shared_ptr<ui::Object>> shadowSettingViewInterface(ui::Object* owner);

} // namespace panels
