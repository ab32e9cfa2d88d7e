/*
 * Styles a sort list row's tile and picks how its thumbnail is shown. Both outlets may be null, in
 * which case that step is skipped.
 */
#include <editor/EditSortCell.h>

#include <editor/EditorScale.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Image.h>
#include <ui/ContentMode.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>

#include <algorithm>

namespace editor {

namespace {

constexpr const char* kTileHex = "#A3A3A3";
constexpr double kTileAlpha = 0.49;
constexpr double kTileCornerRadius = 4;

} // namespace

void EditSortCell::awakeFromInterface() {
    if (container) {
        container->setBackgroundColor(foundation::ColorUtilities::fromHexWithAlpha(kTileHex, kTileAlpha));
        container->layer()->setCornerRadius(kTileCornerRadius);
    }
}

void EditSortCell::layoutSubviews() {
    // Runs first, so the bounds read below come from the current layout.
    ui::TableViewCell::layoutSubviews();
    if (!thumbnailImageView)
        return;
    auto mode = ui::ContentMode::ScaleAspectFit;
    if (const auto& image = thumbnailImageView->image()) {
        const double w = image->size().width;
        const double h = image->size().height;
        const auto box = thumbnailImageView->bounds().size;
        if (w > 0 && h > 0) {
            const double f = std::min(box.height / h, box.width / w);
            // One device pixel in points. At scale 2 that is 0.5: a 2000 by 20 image in a 36-point
            // box has f = 0.018 and a height of 0.36, so it is centred. An image with a zero side
            // keeps the aspect fit.
            const double pixel = 1 / editorScale();
            // Fitted, a hair-thin layer would vanish: it keeps its own size instead.
            if (w * f < pixel || h * f < pixel)
                mode = ui::ContentMode::Center;
        }
    }
    thumbnailImageView->setContentMode(mode);
}

} // namespace editor
