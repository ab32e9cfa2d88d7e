#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace foundation {
class NetworkImageView;
}
namespace ui {
class Label;
}

namespace panels {

// One pack on the sticker picker's overview page: the pack's cover picture above its title. Made by the
// interface "StickerCollectionCell". Main thread only.
class StickerCollectionCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kTitleHeight = 20;
    static constexpr double kTitleGap = 6;
    static constexpr double kCornerRadius = 8;

    // Outlets.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<foundation::NetworkImageView> imageView;

protected:
    // A square cover as wide as the cell (lower when the cell is short), the title below it.
    void layoutSubviews() override;
};

} // namespace panels
