#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace panels {

// The filter and adjust sheet: the compare and reset controls over the canvas along the top; below,
// cancel, the two tab buttons and confirm, then the two tabs (a strip with its slider each).
std::vector<std::shared_ptr<ui::Object>> filterSettingViewInterface(ui::Object* owner);

} // namespace panels
