/*
 * Exposes the corner radius and border of a view's layer, keeping no state of its own. Setting a
 * radius leaves clipping as it was, and a border colour with zero alpha reads back as nullopt.
 */
#include <components/CornerRadiusView.h>

#include "LayerBorder.h"

#include <ui/Layer.h>

double CornerRadiusView::cornerRadius() const {
    return layer()->cornerRadius();
}

void CornerRadiusView::setCornerRadius(double radius) {
    layer()->setCornerRadius(radius);
}

double CornerRadiusView::borderWidth() const {
    return layer()->borderWidth();
}

void CornerRadiusView::setBorderWidth(double width) {
    layer()->setBorderWidth(width);
}

std::optional<gfx::Color> CornerRadiusView::borderColor() const {
    return layerBorderColor(*layer());
}

void CornerRadiusView::setBorderColor(std::optional<gfx::Color> color) {
    setLayerBorderColor(*layer(), color, traitCollection().userInterfaceStyle);
}
