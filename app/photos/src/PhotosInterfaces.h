#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace photos {

// The interface builders of the photos area, registered by registerInterfaces().
std::vector<std::shared_ptr<ui::Object>> photoPickerViewControllerInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> photoPickerViewCellInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> photosAccessTipViewInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> photoAlbumCellInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> imagePreviewViewControllerInterface(ui::Object* owner);

} // namespace photos
