/*
 * Lays out one album row: a square cover on the left, with the name and the count stacked beside
 * it. The views are held weakly, so each is locked before use and a missing one is skipped.
 */
#include <photos/PhotoAlbumCell.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <algorithm>

namespace photos {

namespace {

constexpr double kCoverSide = 56;
constexpr double kMargin = 16;
constexpr double kGap = 12;
constexpr double kNameHeight = 22;
constexpr double kCountHeight = 18;

} // namespace

void PhotoAlbumCell::awakeFromInterface() {
    setBackgroundColor(gfx::Color::clear());
    if (auto cover = coverImageView.lock()) {
        cover->layer()->setCornerRadius(4);
        cover->layer()->setMasksToBounds(true);
    }
}

void PhotoAlbumCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect area = contentView()->bounds();
    // In a 390 by 80 content view the cover starts at y 12, and the texts at x 84 with width 290.
    const double coverY = (area.size.height - kCoverSide) / 2;
    if (auto cover = coverImageView.lock())
        cover->setFrame({kMargin, coverY, kCoverSide, kCoverSide});
    const double textX = kMargin + kCoverSide + kGap;
    // A very narrow cell would give a negative width, so it stops at zero.
    const double textWidth = std::max(0.0, area.size.width - textX - kMargin);
    // Name and count are centred as one 40 high block: at height 80 the name starts at 20 and the
    // count at 42.
    const double textY = (area.size.height - kNameHeight - kCountHeight) / 2;
    if (auto name = nameLabel.lock())
        name->setFrame({textX, textY, textWidth, kNameHeight});
    if (auto count = countLabel.lock())
        count->setFrame({textX, textY + kNameHeight, textWidth, kCountHeight});
}

} // namespace photos
