/*
 * Passes a button's border width and colour straight to its layer; a dynamic colour is resolved
 * for the interface style in force at the call.
 */
#include <components/BorderButton.h>

#include "LayerBorder.h"

#include <ui/Layer.h>

double BorderButton::borderWidth() const {
    return layer()->borderWidth();
}

void BorderButton::setBorderWidth(double width) {
    layer()->setBorderWidth(width);
}

std::optional<gfx::Color> BorderButton::borderColor() const {
    return layerBorderColor(*layer());
}

void BorderButton::setBorderColor(std::optional<gfx::Color> color) {
    setLayerBorderColor(*layer(), color, traitCollection().userInterfaceStyle);
}
