#include "FontListCellInterface.h"

#include <text/Font/FontListCell.h>

#include <ui/Constraint.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>

namespace text {

namespace {

constexpr const char* kDownloadImage = "edit_text_font_download";
constexpr double kIconSide = 14;
constexpr double kIconMargin = 3;

} // namespace

std::vector<std::shared_ptr<ui::Object>> fontListCellInterface(ui::Object*) {
    auto cell = ui::make<FontListCell>(gfx::Rect{0, 0, 102, 40});
    const auto& content = cell->contentView();

    auto preview = ui::make<ui::ImageView>();
    preview->setContentMode(ui::ContentMode::ScaleAspectFit);
    preview->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(preview);

    auto download = ui::make<ui::ImageView>(ui::ImageAssets::named(kDownloadImage));
    download->setContentMode(ui::ContentMode::ScaleAspectFit);
    download->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(download);

    ui::Constraint::activate(
        {preview->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
         preview->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
         preview->topAnchor().constraintEqualTo(content->topAnchor()),
         preview->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
         download->topAnchor().constraintEqualTo(content->topAnchor(), kIconMargin),
         download->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -kIconMargin),
         download->widthAnchor().constraintEqualToConstant(kIconSide),
         download->heightAnchor().constraintEqualToConstant(kIconSide)});
    cell->imageView = preview;
    cell->downloadImageView = download;
    return {cell};
}

} // namespace text
