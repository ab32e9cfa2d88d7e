#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIAvatarGenerateButton": a translucent band holding the rounded button.
std::vector<std::shared_ptr<ui::Object>> aiAvatarGenerateButtonInterface(ui::Object* owner);

} // namespace ai
