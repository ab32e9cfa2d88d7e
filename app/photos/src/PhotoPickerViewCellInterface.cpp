/*
 * Builds the picker cell's view tree in code and returns the finished cell as the single object of
 * the list.
 */
#include "PhotosInterfaces.h"

#include <photos/PhotoPickerViewCell.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace photos {

std::vector<std::shared_ptr<ui::Object>> photoPickerViewCellInterface(ui::Object*) {
    auto cell = ui::make<PhotoPickerViewCell>(gfx::Rect{0, 0, 90, 90});
    cell->imageView = ui::make<ui::ImageView>();
    cell->imageView->setClipsToBounds(true);
    cell->tagView = ui::make<ui::View>();
    cell->tagView->setBackgroundColor(gfx::Color::grey(0, 0.5));
    cell->tagView->layer()->setCornerRadius(4);
    cell->sampleLabel = ui::make<ui::Label>();
    cell->sampleLabel->setFont(gfx::Font::systemFont(10, gfx::Font::Weight::Medium));
    cell->sampleLabel->setTextColor(gfx::Color::white());
    cell->sampleLabel->setTextAlignment(gfx::TextAlignment::Center);
    cell->tagView->addSubview(cell->sampleLabel);
    cell->contentView()->addSubview(cell->imageView);
    // Added after the photo, so that the tag draws on top of it.
    cell->contentView()->addSubview(cell->tagView);
    // Comes after the views are in place: it sets the sample label's text and would skip a label
    // that did not exist yet.
    cell->awakeFromInterface();
    return {cell};
}

} // namespace photos
