#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace cutout {

// The quick cutout sheet's interface file: the photo frame (`containerView` with `imageView`) and the
// cancel button (cancelAiCutout).
std::vector<std::shared_ptr<ui::Object>> simplifyAICutoutViewControllerInterface(ui::Object* owner);

} // namespace cutout
