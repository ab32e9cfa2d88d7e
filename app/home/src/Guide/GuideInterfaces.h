#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace home {

// The interfaces of the guide's pages: "GuideWelcomeViewController", "GuideCutoutViewController" and
// "GuideEditViewController", each with its outlets and actions connected to the owning page. The
// demonstration pages start in the before look.
std::vector<std::shared_ptr<ui::Object>> guideWelcomeViewControllerInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> guideCutoutViewControllerInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> guideEditViewControllerInterface(ui::Object* owner);

} // namespace home
