#pragma once

#include <ui/Forward.h>

#include <memory>
#include <vector>

namespace help {

// The interface "CartoonGuideViewController": a card in the middle of a clear root view, with the guide's
// animation, texts and buttons; all eight outlets and both actions are connected.
std::vector<std::shared_ptr<ui::Object>> cartoonGuideViewControllerInterface(ui::Object* owner);

} // namespace help
