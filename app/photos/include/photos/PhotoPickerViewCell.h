#pragma once

#include <ui/CollectionViewCell.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace photos {

// One square of the photo picker's grid: the camera, a sample photo or a library photo. Loaded from
// the interface "PhotoPickerViewCell". Main thread only.
class PhotoPickerViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // The asset shown; none for the camera and sample cells.
    std::optional<std::string> localIdentifier;
    // The request of its picture while one may still come (cancelled when the cell leaves the screen or
    // shows another asset).
    std::optional<std::int32_t> pictureRequest;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> sampleLabel;
    std::shared_ptr<ui::ImageView> imageView;
    // The sample tag that holds sampleLabel.
    std::shared_ptr<ui::View> tagView;

    // Called by the interface once the outlets are connected.
    void awakeFromInterface();

protected:
    void layoutSubviews() override;
};

} // namespace photos
