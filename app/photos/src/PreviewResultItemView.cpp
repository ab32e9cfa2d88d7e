#include <photos/PreviewResultItemView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/Color.h>

namespace photos {

void PreviewResultItemView::setupUI() {
    XibView::setupUI();
    setClipsToBounds(true);
    updateCornerRadius();
}

void PreviewResultItemView::didMoveToWindow() {
    XibView::didMoveToWindow();
    updateCornerRadius();
}

// Rounder on the sharper screens; the window's scale once the tile is shown, the main screen's before.
void PreviewResultItemView::updateCornerRadius() {
    const double scale = window() ? window()->scale() : foundation::screenScale();
    layer()->setCornerRadius(scale > 2 ? 16 : 14);
}

void PreviewResultItemView::setSelected(bool selected) {
    m_isSelected = selected;
    layer()->setBorderWidth(kBorderWidth);
    const gfx::Color colour = selected ? foundation::ColorUtilities::mainColor() : gfx::Color::clear();
    layer()->setBorderColor(colour.resolved(traitCollection().userInterfaceStyle));
}

} // namespace photos
