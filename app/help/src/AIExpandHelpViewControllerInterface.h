#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace help {

// The interface "AIExpandHelpViewController": a header with the close button and the page title over a
// scrolling column of the two cards; the owner's outlets and the close action are connected.
std::vector<std::shared_ptr<ui::Object>> aiExpandHelpViewControllerInterface(ui::Object* owner);

} // namespace help
