#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace panels {

// One tile of the adjust strip, made by the interface "AdjustSettingCell": the adjustment's icon, its
// name under it and a small dot that marks a value moved from its default. The strip sets the image
// names, the dot's visibility and the selection. Main thread only.
class AdjustSettingCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets.
    std::shared_ptr<ui::View> statusView;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> titleLabel;

    // Icon asset names: always, and (where set) instead of it while selected.
    std::optional<std::string> imageName;
    std::optional<std::string> selectedImageName;

    // Selected: dot and title in "MainColor" and the selected icon (else the icon tinted "MainColor").
    virtual void showSelected(bool selected);

    // Colours the title, dot and icon tint; the interface calls it once the outlets are connected.
    virtual void awakeFromNib();
};

} // namespace panels
