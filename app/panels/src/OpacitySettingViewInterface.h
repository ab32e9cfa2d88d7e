#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace panels {

// The opacity sheet: cancel, title and confirm along the top, the slider with its value below.
std::vector<std::shared_ptr<ui::Object>> opacitySettingViewInterface(ui::Object* owner);

} // namespace panels
