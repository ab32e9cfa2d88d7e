#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AIGenerateResultViewController": back and save, the result preview, and the row of
// prompt and change-photo buttons under it (or the one full-width change-photo button).
std::vector<std::shared_ptr<ui::Object>> aiGenerateResultViewControllerInterface(ui::Object* owner);

} // namespace avatar
