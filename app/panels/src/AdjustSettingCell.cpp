#include <panels/AdjustSettingCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Image.h>

namespace panels {

namespace {

// Title and dot of a tile that is not selected.
gfx::Color idleColor() {
    return foundation::ColorUtilities::dynamic(gfx::Color::grey(0.79), gfx::Color::rgb(0.16, 0.18, 0.28));
}

} // namespace

void AdjustSettingCell::awakeFromNib() {
    if (titleLabel)
        titleLabel->setTextColor(idleColor());
    if (statusView)
        statusView->setBackgroundColor(idleColor());
    if (imageView)
        imageView->setTintColor(foundation::ColorUtilities::mainColor());
}

void AdjustSettingCell::showSelected(bool selected) {
    const gfx::Color color = selected ? foundation::ColorUtilities::mainColor() : idleColor();
    if (statusView)
        statusView->setBackgroundColor(color);
    if (titleLabel)
        titleLabel->setTextColor(color);
    if (!imageView || !imageName)
        return;
    std::shared_ptr<gfx::Image> icon;
    if (!selected) {
        icon = ui::ImageAssets::named(*imageName);
    } else if (selectedImageName) {
        icon = ui::ImageAssets::named(*selectedImageName);
    } else if (auto plain = ui::ImageAssets::named(*imageName)) {
        // Without an icon of its own the selected look is the plain icon in the main colour.
        icon = plain->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate);
    }
    imageView->setImage(icon);
}

} // namespace panels
