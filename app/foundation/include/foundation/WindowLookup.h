#pragma once

#include <ui/Forward.h>

#include <memory>

namespace foundation {

// The first of the application's windows (in the order they were made) that is the key window; null when
// none is. Main thread only.
std::shared_ptr<ui::Window> keyWindow();

// The controller to present from, starting at `root` (normally the key window's root view controller):
// for a navigation controller the answer for its visible controller, else for a controller presenting
// another one the answer for the presented one, else the controller itself. Null for null. Main thread
// only.
ui::ViewController* topViewController(ui::ViewController* root);

} // namespace foundation
