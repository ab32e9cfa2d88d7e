#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace home {

// A creation kit of the home list: its icon in a shadowed rounded container and its title below, which
// shrinks to fit. Its views come from the interface "CreationKitsCell". Main thread only.
class CreationKitsCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets.
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::ImageView> typeIcon;
    std::shared_ptr<ui::ImageView> tryIcon;

    // Styles the outlets once the interface file connected them.
    void awakeFromInterface();
};

} // namespace home
