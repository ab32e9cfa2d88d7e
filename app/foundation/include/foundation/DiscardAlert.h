#pragma once

#include <ui/AlertController.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

namespace foundation {

// The question before a screen with work in it is left: `title` with a cancel action (`cancelTitle`,
// then `onCancel` when given) and a destructive one (`leaveTitle`) that takes the screen's whole flow away
// (see leave). Texts are given already in the display language. Main thread only.
struct DiscardAlert {
    static std::shared_ptr<ui::AlertController> make(ui::ViewController& screen, std::string title,
                                                     std::string cancelTitle, std::string leaveTitle,
                                                     ui::AlertController::Style style,
                                                     std::function<void()> onCancel = {});
    // Dismisses the screen's navigation controller when it has one, else the screen itself (animated).
    static void leave(ui::ViewController& screen);
};

} // namespace foundation
