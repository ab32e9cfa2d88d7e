/*
 * Rounds a button's layer, switching clipping on with each radius set, even 0.
 */
#include <components/CornerRadiusButton.h>

#include <ui/Layer.h>

double CornerRadiusButton::cornerRadius() const {
    return layer()->cornerRadius();
}

void CornerRadiusButton::setCornerRadius(double radius) {
    setClipsToBounds(true);
    layer()->setCornerRadius(radius);
}
