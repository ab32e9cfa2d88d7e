#pragma once

#include <ui/MenuAction.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// The actions a context menu lists, in order, under an optional title (an
// empty title shows no heading).
struct Menu {
    std::string title;
    std::vector<std::shared_ptr<MenuAction>> children;
};

} // namespace ui
