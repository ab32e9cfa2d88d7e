#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIGenerateProgressViewController": the waiting page over its parent's whole view.
std::vector<std::shared_ptr<ui::Object>> aiGenerateProgressViewControllerInterface(ui::Object* owner);

} // namespace ai
