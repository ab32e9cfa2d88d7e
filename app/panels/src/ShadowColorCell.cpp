/*
 * Draws one swatch from a colour layer that fills the cell, an icon above it, and a selection ring
 * on the cell's own layer. The ring and the gap inside it both depend on hasSelected, which is a
 * plain flag, so updateSelectionBorder must be called after changing it.
 */
#include <panels/ShadowColorCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>

namespace panels {

namespace {

constexpr double kCornerRadius = 4;
// Cells thinner than this (the separator) keep square corners.
constexpr double kRoundedMinimumSide = 8;
constexpr double kRingWidth = 2;
// Drawn under the 2-point ring, so 1 point of it shows as a gap in the background colour.
constexpr double kGapWidth = 3;

} // namespace

void ShadowColorCell::initialize() {
    ui::CollectionViewCell::initialize();
    setup();
}

void ShadowColorCell::setup() {
    const auto style = traitCollection().userInterfaceStyle;
    m_colorLayer = ui::make<ui::Layer>();
    m_colorLayer->setCornerRadius(kCornerRadius);
    m_colorLayer->setBorderWidth(kGapWidth);
    // Index 0 puts the colour beneath the cell's other sublayers, so it cannot cover the icon.
    layer()->insertSublayer(m_colorLayer, 0);
    layer()->setBorderColor(foundation::ColorUtilities::mainColor().resolved(style));
    layer()->setBorderWidth(kRingWidth);
    layer()->setCornerRadius(kCornerRadius);
    m_imageView = ui::make<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::Center);
    addSubview(m_imageView);
}

// Without a selection the gap is clear rather than background-coloured, so no inner frame shows
// around the fill.
void ShadowColorCell::applyInnerRingColor() {
    m_colorLayer->setBorderColor(
        hasSelected ? foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle)
                    : gfx::Color::clear());
}

void ShadowColorCell::updateSelectionBorder() {
    applyInnerRingColor();
    layer()->setBorderColor(
        hasSelected ? foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle)
                    : gfx::Color::clear());
    layer()->setBorderWidth(kRingWidth);
}

void ShadowColorCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // Changes to layer frames and radii would otherwise animate by themselves and trail behind the
    // cell while it is resized.
    ui::Transaction::withoutActions([this] {
        const gfx::Rect b = bounds();
        m_colorLayer->setFrame(b);
        m_imageView->setFrame(b);
        // A 1 by 10 separator has a shorter side of 1 and gets radius 0, while a 36 by 36 swatch
        // keeps 4.
        const double radius = std::min(b.size.width, b.size.height) < kRoundedMinimumSide ? 0 : kCornerRadius;
        layer()->setCornerRadius(radius);
        m_colorLayer->setCornerRadius(radius);
    });
}

void ShadowColorCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    // Layer colours are resolved when set; only the gap follows the panel's background.
    ui::Transaction::withoutActions([this] { applyInnerRingColor(); });
}

} // namespace panels
