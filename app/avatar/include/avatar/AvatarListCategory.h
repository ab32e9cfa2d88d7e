#pragma once

#include <avatar/AvatarListModel.h>

#include <string>
#include <vector>

namespace avatar {

// One page of the style sheet.
struct AvatarListCategory {
    std::string id;
    // Shown in the category strip.
    std::string title;
    std::vector<AvatarListModel> items;
    // The strip selects the first category that has it when the sheet reloads.
    bool isSelected{false};
};

} // namespace avatar
