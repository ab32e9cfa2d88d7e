#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace foundation {

// The speech bubble: a rounded main-colour body with a pointer below its middle and the message inside.
std::vector<std::shared_ptr<ui::Object>> bubbleMessageViewInterface(ui::Object* owner);

} // namespace foundation
