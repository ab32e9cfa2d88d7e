#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AvatarListCell": one style cell with its outlets connected and styled.
std::vector<std::shared_ptr<ui::Object>> avatarListCellInterface(ui::Object* owner);

} // namespace avatar
