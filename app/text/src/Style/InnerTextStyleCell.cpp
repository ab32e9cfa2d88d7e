/*
 * Shows one swatch of the style list: a light grey tile that can carry a thin border and fades
 * while pressed. The border follows m_showDefaultBoard, which updateBorder turns into layer
 * settings when the flag is set and after each layout.
 */
#include <text/Style/InnerTextStyleCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>

#include <algorithm>

namespace text {

namespace {

constexpr double kCornerRadius = 4;
constexpr double kRoundedMinimumSide = 8;
constexpr double kBorderWidth = 1;
constexpr double kPressedAlpha = 0.5;
constexpr double kReleaseDuration = 0.25;

} // namespace

void InnerTextStyleCell::awakeFromInterface() {
    setBackgroundColor(gfx::Color::grey(0.96));
}

void InnerTextStyleCell::setShowDefaultBoard(bool show) {
    m_showDefaultBoard = show;
    updateBorder();
}

void InnerTextStyleCell::updateBorder() {
    layer()->setBorderWidth(m_showDefaultBoard ? kBorderWidth : 0);
    layer()->setBorderColor(m_showDefaultBoard ? foundation::ColorUtilities::gray92() : gfx::Color::clear());
}

void InnerTextStyleCell::setHighlighted(bool highlighted) {
    // Read before the base call, which may change it, so that only a real release fades back to
    // full opacity.
    const bool was = isHighlighted();
    ui::CollectionViewCell::setHighlighted(highlighted);
    if (highlighted) {
        setAlpha(kPressedAlpha);
    } else if (was) {
        auto self = sharedAs<InnerTextStyleCell>();
        ui::View::animate(kReleaseDuration, [self] { self->setAlpha(1); });
    }
}

void InnerTextStyleCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect b = bounds();
    // A 36 × 40 swatch gets radius 4; a 1 × 10 separator has a shorter side of 1, below 8, and
    // stays square.
    layer()->setCornerRadius(std::min(b.size.width, b.size.height) < kRoundedMinimumSide ? 0 : kCornerRadius);
    updateBorder();
}

} // namespace text
