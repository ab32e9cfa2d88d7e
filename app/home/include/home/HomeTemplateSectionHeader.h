#pragma once

#include <ui/CollectionReusableView.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace home {

// The header over a section of the home list and the template gallery: the section's icon and title and
// a "more" button. Its views come from the interface "HomeTemplateSectionHeader". Main thread only.
class HomeTemplateSectionHeader : public ui::CollectionReusableView {
public:
    using ui::CollectionReusableView::CollectionReusableView;

    // Outlets.
    std::shared_ptr<ui::ImageView> iconImageView;
    std::weak_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> titleLabel;

    // Run by the button; nothing happens while it is empty.
    std::function<void()> showMore;

    void buttonClick();
};

} // namespace home
