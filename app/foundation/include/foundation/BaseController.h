#pragma once

#include <ui/ViewController.h>

#include <functional>
#include <vector>

namespace foundation {

// Base of the app's screens, so that app-wide behaviour has one place to go. Main thread only.
class BaseController : public ui::ViewController {
public:
    using ui::ViewController::ViewController;

    // Runs `action` once the screen is on show: at once when it has appeared, else right after its
    // appearance ends, in the order given. A toast shown while the screen still slides in is gone before
    // anyone can read it. A screen that never appears never runs them.
    void whenAppeared(std::function<void()> action);

protected:
    void viewDidAppear(bool animated) override;

private:
    std::vector<std::function<void()>> m_whenAppeared;
};

} // namespace foundation
