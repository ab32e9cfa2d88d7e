/*
 * Draws one tile of the colour row as a gradient layer with an image view over it, ringed when
 * selected. The ring is two borders: an outer one on the cell's own layer and an inner one on both
 * the gradient and the image. It shows only when shouldShowBorder and showBoard are both set; code
 * that writes those fields has to call updateBorder afterwards to redraw the rings.
 */
#include <panels/BackgroundSettingsCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>

namespace panels {

namespace {

// Below this side a tile is a divider line, which stays square.
constexpr double kRoundedMinimumSide = 8;

} // namespace

void BackgroundSettingsCell::initialize() {
    ui::CollectionViewCell::initialize();
    // Has to exist before setupViews, which adds it to the layer and styles it.
    m_gradientLayer = ui::make<ui::GradientLayer>();
    setupViews();
}

const std::shared_ptr<ui::ImageView>& BackgroundSettingsCell::imageView() {
    if (!m_imageView)
        m_imageView = ui::make<ui::ImageView>();
    return m_imageView;
}

void BackgroundSettingsCell::setupViews() {
    // The gradient goes first so that the image view (a swatch's colour or picture) lies over it.
    layer()->addSublayer(m_gradientLayer);
    addSubview(imageView());
    layer()->setBorderWidth(kOuterRingWidth);
    m_gradientLayer->setCornerRadius(kCornerRadius);
    m_gradientLayer->setBorderWidth(kInnerRingWidth);
    imageView()->layer()->setCornerRadius(kCornerRadius);
    imageView()->layer()->setBorderWidth(kInnerRingWidth);
    updateBorder();
}

void BackgroundSettingsCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Size size = bounds().size;
    // The shorter side decides: a 40 × 44 tile is rounded, while a 1 × 12 divider gets radius 0.
    layer()->setCornerRadius(std::min(size.width, size.height) > kRoundedMinimumSide ? kCornerRadius : 0);
    updateBorder();
}

void BackgroundSettingsCell::updateBorder() {
    // Layer changes animate by default; without this the rings and the gradient would fade or
    // slide as cells are reused.
    ui::Transaction::withoutActions([this] {
        const bool ring = shouldShowBorder && showBoard;
        layer()->setBorderColor(
            ring ? foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle)
                 : gfx::Color::clear());
        applyInnerRingColor();
        m_gradientLayer->setFrame(bounds());
        imageView()->setFrame(bounds());
    });
}

void BackgroundSettingsCell::applyInnerRingColor() {
    const bool ring = shouldShowBorder && showBoard;
    const gfx::Color inner =
        ring ? foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle)
             : gfx::Color::clear();
    imageView()->layer()->setBorderColor(inner);
    m_gradientLayer->setBorderColor(inner);
}

void BackgroundSettingsCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    ui::Transaction::withoutActions([this] { applyInnerRingColor(); });
}

void BackgroundSettingsCell::setSelectedStatus(bool selected) {
    showBoard = selected;
    updateBorder();
}

} // namespace panels
