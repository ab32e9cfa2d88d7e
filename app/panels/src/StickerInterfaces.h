#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

namespace panels {

// The interface "StickerViewController": close button and title on top, the tab strip below them, the
// pages filling the rest down to the banner container at the bottom.
std::vector<std::shared_ptr<ui::Object>> stickerViewControllerInterface(ui::Object* owner);
// The interfaces of the picker's cells.
std::vector<std::shared_ptr<ui::Object>> stickerMenuCellInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> stickerCollectionCellInterface(ui::Object* owner);
std::vector<std::shared_ptr<ui::Object>> stickerItemCellInterface(ui::Object* owner);

} // namespace panels
