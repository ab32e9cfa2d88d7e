#include <foundation/QuitConfirmation.h>

#include <foundation/UnsavedWorkHolder.h>

#include <ui/AlertController.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace foundation {

namespace {

// The last holder with unsaved work met going up the window's controllers (a parent before its children,
// a screen before what it presents): the one nearest the user.
UnsavedWorkHolder* topmostHolder(ui::ViewController& controller) {
    UnsavedWorkHolder* found = nullptr;
    if (auto* holder = dynamic_cast<UnsavedWorkHolder*>(&controller); holder && holder->hasUnsavedWork())
        found = holder;
    for (const auto& child : controller.children())
        if (auto* inChild = topmostHolder(*child))
            found = inChild;
    if (auto* presented = controller.presentedViewController())
        if (auto* above = topmostHolder(*presented))
            found = above;
    return found;
}

ui::ViewController& topmostPresented(ui::ViewController& root) {
    ui::ViewController* top = &root;
    while (auto* presented = top->presentedViewController())
        top = presented;
    return *top;
}

} // namespace

bool QuitConfirmation::shouldQuit(ui::Window& window, std::function<void()> quit) {
    const auto& root = window.rootViewController();
    if (!root)
        return true;
    if (auto asking = m_asking.lock(); asking && asking->presentingViewController())
        return false;
    UnsavedWorkHolder* holder = topmostHolder(*root);
    if (!holder)
        return true;
    auto confirmation = holder->discardConfirmation(std::move(quit));
    m_asking = confirmation;
    topmostPresented(*root).present(confirmation, true);
    return false;
}

} // namespace foundation
