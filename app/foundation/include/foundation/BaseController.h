#pragma once

#include <ui/ViewController.h>

namespace foundation {

// Base of the app's screens. It adds nothing to the platform controller; screens derive from it so that
// app-wide behaviour has one place to go. Main thread only.
class BaseController : public ui::ViewController {
public:
    using ui::ViewController::ViewController;
};

} // namespace foundation
