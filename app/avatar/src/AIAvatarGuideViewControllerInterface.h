#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AIAvatarGuideViewController": the card with its texts, the sideways strip of the kinds
// of photo that do not work, got it and close.
std::vector<std::shared_ptr<ui::Object>> aiAvatarGuideViewControllerInterface(ui::Object* owner);

} // namespace avatar
