#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIPromptEditViewController": the full-screen prompt page.
std::vector<std::shared_ptr<ui::Object>> aiPromptEditViewControllerInterface(ui::Object* owner);

} // namespace ai
