#pragma once

#include <functional>
#include <memory>

namespace ui {
class AlertController;
}

namespace foundation {

// A screen whose work quitting the app would lose (a cut-out being edited, an editor document changed since
// it was last saved). Closing the app's window asks the screen first (QuitConfirmation). Main thread only.
class UnsavedWorkHolder {
public:
    virtual ~UnsavedWorkHolder() = default;

    // Whether quitting now would lose work.
    virtual bool hasUnsavedWork() const = 0;
    // The screen's own discard confirmation, whose discarding action calls `discard`; the caller presents it.
    virtual std::shared_ptr<ui::AlertController> discardConfirmation(std::function<void()> discard) = 0;
};

} // namespace foundation
