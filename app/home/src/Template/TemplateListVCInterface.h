#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace home {

// The interface "TemplateListVC": a 44-point top row under the safe area with the back button (wired to
// dismiss) and the category strip, the pages filling the rest above the banner container, which is hidden
// below the bottom edge until a banner is shown.
std::vector<std::shared_ptr<ui::Object>> templateListVCInterface(ui::Object* owner);

} // namespace home
