#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AIAvatarCropViewController": back and title, the crop view, the ratio strip, the
// generate button and the banner container.
std::vector<std::shared_ptr<ui::Object>> aiAvatarCropViewControllerInterface(ui::Object* owner);

} // namespace avatar
