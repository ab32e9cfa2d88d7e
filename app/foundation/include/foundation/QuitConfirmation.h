#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
class Window;
} // namespace ui

namespace foundation {

// Closing the app's window. With nothing to lose the app quits at once; otherwise the discard confirmation
// of the top-most screen holding unsaved work (an UnsavedWorkHolder among the window's controllers, their
// children and presentations) is shown over everything, and discarding quits. One confirmation at a time.
// Main thread only.
class QuitConfirmation {
public:
    // True: nothing would be lost, quit now. False: the user is being asked; `quit` runs if they discard.
    bool shouldQuit(ui::Window& window, std::function<void()> quit);

private:
    std::weak_ptr<ui::ViewController> m_asking;
};

} // namespace foundation
