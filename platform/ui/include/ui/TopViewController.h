#pragma once

#include <ui/Forward.h>

namespace ui {

// The controller on top of what `root` shows, to present from: through a
// navigation controller's visible controller and through presented
// controllers, as deep as they go. Null for a null root.
ViewController* topViewController(ViewController* root);

} // namespace ui
