#pragma once

#include <editor/EditorInput.h>

#include <foundation/OperationEntry.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ViewController;
}

namespace editor {

// The editor screen as its components see it among the app's screens: how long it lives, what it was opened
// with, the screens it shows over itself and its panel mode. Main thread.
class EditorScreen {
public:
    virtual ~EditorScreen() = default;

    // Alive exactly while the screen is (and so its components): later work holds it weakly and does nothing
    // once it has gone.
    virtual std::weak_ptr<const void> lifetime() const = 0;
    // The screen other screens are shown over (the routes' presenter).
    virtual std::shared_ptr<ui::ViewController> presenter() = 0;
    // Where the editor was opened from, and on what.
    virtual std::optional<foundation::OperationEntry> entry() const = 0;
    virtual const EditorInput& input() const = 0;

    // Back to the editor from the screens pushed over it.
    virtual void popToEditor() = 0;
    // The editor goes, without asking.
    virtual void close() = 0;
    // `action` once the screen is on show (at once when it is).
    virtual void whenAppeared(std::function<void()> action) = 0;

    // Panel mode: the top bar slides out and the bottom area grows while a panel or sheet is open.
    virtual bool isPanelOpen() const = 0;
    virtual void enterPanelMode() = 0;
    virtual void exitPanelMode() = 0;
};

} // namespace editor
