#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace avatar {

// The interface "AvatarListViewController": a root view as large as the host screen that lets touches on
// its empty area through, the top bar with its back button, and the sheet body pinned to the bottom (its
// height an outlet): the header with the handle and the category strip, the pages and the to-top button.
std::vector<std::shared_ptr<ui::Object>> avatarListViewControllerInterface(ui::Object* owner);

} // namespace avatar
