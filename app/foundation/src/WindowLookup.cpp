/*
 * Finds the application's key window and, from a given controller, the one shown on top of it.
 */
#include <foundation/WindowLookup.h>

#include <ui/Application.h>
#include <ui/NavigationController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace foundation {

std::shared_ptr<ui::Window> keyWindow() {
    for (const auto& window : ui::Application::shared().windows()) {
        if (window->isKeyWindow())
            return window;
    }
    return nullptr;
}

ui::ViewController* topViewController(ui::ViewController* root) {
    if (!root)
        return nullptr;
    // Tested before presentedViewController, so a navigation controller is followed through its
    // visible controller; if that is null, so is the result.
    if (auto* navigation = dynamic_cast<ui::NavigationController*>(root))
        return topViewController(navigation->visibleViewController());
    if (auto* presented = root->presentedViewController())
        return topViewController(presented);
    return root;
}

} // namespace foundation
