#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace home {

// The interface "HomeTemplateSectionHeader": one header with its outlets connected to itself.
std::vector<std::shared_ptr<ui::Object>> homeTemplateSectionHeaderInterface(ui::Object* owner);

} // namespace home
