#pragma once

#include <gfx/Forward.h>
#include <ui/CollectionViewCell.h>

#include <memory>
#include <string_view>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace panels {

// One tab of the sticker picker's tab strip: a round icon and a title on a pill, the accent pill with
// white title and tint when selected. Made by the interface "StickerMenuCell". Main thread only.
class StickerMenuCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kHeight = 32;
    static constexpr double kIconSide = 24;
    static constexpr double kIconInset = 4;
    static constexpr double kTitleGap = 6;
    static constexpr double kTrailingPadding = 12;
    static constexpr double kTitleFontSize = 14;

    // Outlets.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::View> containerView;
    // Shown by the icon when selected, resp. not selected, where set.
    std::shared_ptr<gfx::Image> selectedImage;
    std::shared_ptr<gfx::Image> defaultImage;

    // The width a tab needs for `title`.
    static double fittingWidth(std::string_view title);

    // Rounds the pill and the icon and applies the look of the selection; the interface calls it once
    // the outlets are connected.
    virtual void awakeFromNib();
    void setSelected(bool selected) override;
    // Pill, title colour, tint and icon for the current selection.
    void applySelectionStyle();

protected:
    void layoutSubviews() override;
};

} // namespace panels
