#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace ai {

// The interface "AIBackgroundPromptEditViewController": the AI background prompt step.
std::vector<std::shared_ptr<ui::Object>> aiBackgroundPromptEditViewControllerInterface(ui::Object* owner);

} // namespace ai
