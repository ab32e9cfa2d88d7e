#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace panels {

// The interface "BackgroundSettingsView": title row with cancel and confirm over the list, and the pan
// recogniser that stretches the sheet; connects the outlets and actions of a BackgroundSettingsView owner.
std::vector<std::shared_ptr<ui::Object>> backgroundSettingsViewInterface(ui::Object* owner);

} // namespace panels
