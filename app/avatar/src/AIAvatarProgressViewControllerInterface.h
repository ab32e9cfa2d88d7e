#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AIAvatarProgressViewController": the source image, the waiting text, back and the
// banner container, over the whole of the parent's view.
std::vector<std::shared_ptr<ui::Object>> aiAvatarProgressViewControllerInterface(ui::Object* owner);

} // namespace avatar
