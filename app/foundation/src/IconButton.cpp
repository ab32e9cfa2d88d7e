/*
 * Lays out a button's image and title side by side as one horizontally centred group, keeping the
 * sizes and vertical positions from the base layout.
 */
#include <foundation/IconButton.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

namespace foundation {

void IconButton::layoutSubviews() {
    Button::layoutSubviews();
    const auto& image = imageView();
    const auto& title = titleLabel();
    if (!image || !title)
        return;
    gfx::Rect imageFrame = image->frame();
    gfx::Rect titleFrame = title->frame();
    double total = imageFrame.size.width + titleFrame.size.width + kSpacing;
    // With width 200, image 20, title 60 and a spacing of 10, the image starts at 55 and the title
    // at 85.
    imageFrame.origin.x = (bounds().size.width - total) * 0.5;
    titleFrame.origin.x = imageFrame.origin.x + imageFrame.size.width + kSpacing;
    image->setFrame(imageFrame);
    title->setFrame(titleFrame);
}

} // namespace foundation
