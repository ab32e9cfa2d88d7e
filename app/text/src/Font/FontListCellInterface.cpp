/*
 * Builds the font tile in code: a preview image, a centred name label and a download icon, tied to
 * the cell's content view by constraints. FontListView fills the views in later and decides which
 * of them show.
 */
#include "FontListCellInterface.h"

#include <text/Font/FontListCell.h>

#include <ui/Constraint.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <foundation/ColorUtilities.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace text {

namespace {

constexpr const char* kDownloadImage = "edit_text_font_download";
constexpr double kIconSide = 14;
constexpr double kIconMargin = 3;
// At the smallest scale of 0.75, the 12-point name goes down to 9 points.
constexpr double kNameFontSize = 12;
constexpr double kNameSmallestScale = 0.75;
constexpr int kNameLines = 3;
// The name keeps clear of the download icon, on both sides so that it stays centred.
constexpr double kNameMargin = kIconSide + 2 * kIconMargin;
// With the side margins of 14 + 2 × 3 = 20, a 102 × 40 tile leaves the name 62 × 36.
constexpr double kNameVerticalMargin = 2;

} // namespace

std::vector<std::shared_ptr<ui::Object>> fontListCellInterface(ui::Object*) {
    // Only a starting size; FontListView::sizeForItem gives the size used in the list.
    auto cell = ui::make<FontListCell>(gfx::Rect{0, 0, 102, 40});
    const auto& content = cell->contentView();

    auto preview = ui::make<ui::ImageView>();
    preview->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Here and on the other two views, the autoresizing mask must not add constraints of its own,
    // as they would conflict with those activated below.
    preview->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(preview);

    auto name = ui::make<ui::Label>();
    name->setFont(gfx::Font::systemFont(kNameFontSize));
    name->setTextColor(foundation::ColorUtilities::text1());
    name->setTextAlignment(gfx::TextAlignment::Center);
    // Whole words on up to three lines, shrunk rather than cut.
    name->setNumberOfLines(kNameLines);
    name->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    name->setAdjustsFontSizeToFitWidth(true);
    name->setMinimumScaleFactor(kNameSmallestScale);
    // Stays hidden until the image callback in FontListView::cellForItem finds that the preview
    // has no image.
    name->setHidden(true);
    name->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(name);

    // Added last so that it is drawn above the preview, which covers the whole tile.
    auto download = ui::make<ui::ImageView>(ui::ImageAssets::named(kDownloadImage));
    download->setContentMode(ui::ContentMode::ScaleAspectFit);
    download->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(download);

    // Activated once all three views are inside the content view, since the constraints need a
    // common ancestor.
    ui::Constraint::activate(
        {preview->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
         preview->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
         preview->topAnchor().constraintEqualTo(content->topAnchor()),
         preview->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
         name->leadingAnchor().constraintEqualTo(content->leadingAnchor(), kNameMargin),
         name->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -kNameMargin),
         // The whole height, so that a second line has room; the text centres itself in it.
         name->topAnchor().constraintEqualTo(content->topAnchor(), kNameVerticalMargin),
         name->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -kNameVerticalMargin),
         download->topAnchor().constraintEqualTo(content->topAnchor(), kIconMargin),
         download->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -kIconMargin),
         download->widthAnchor().constraintEqualToConstant(kIconSide),
         download->heightAnchor().constraintEqualToConstant(kIconSide)});
    // FontListView reaches the views through these members and locks each one before use, so a
    // missing view is skipped there.
    cell->imageView = preview;
    cell->nameLabel = name;
    cell->downloadImageView = download;
    return {cell};
}

} // namespace text
