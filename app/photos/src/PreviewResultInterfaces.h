#pragma once

#include <ui/Object.h>

#include <memory>
#include <vector>

namespace photos {

// The interfaces of the result preview and of its tiles.
std::vector<std::shared_ptr<ui::Object>> previewResultViewInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> previewResultItemViewInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> previewResultImageViewInterface(ui::Object* owner);

} // namespace photos
