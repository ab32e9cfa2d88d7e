/*
 * Builds dynamic colours, each from two variants handed to Color::dynamic in a fixed order.
 */
#include <gfx/SystemColor.h>

namespace gfx {

namespace {

// Channels run 0 to 255, alpha 0 to 1. Dividing by 255.0 keeps fractions: 60 becomes about 0.235.
Color bytes(int red, int green, int blue, double alpha = 1) {
    return Color::rgb(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

} // namespace

Color SystemColor::secondaryLabel() {
    return Color::dynamic(bytes(60, 60, 67, 0.6), bytes(235, 235, 245, 0.6));
}

Color SystemColor::separator() {
    return Color::dynamic(bytes(60, 60, 67, 0.29), bytes(84, 84, 88, 0.6));
}

Color SystemColor::systemBackground() {
    return Color::dynamic(Color::white(), Color::black());
}

Color SystemColor::systemGroupedBackground() {
    return Color::dynamic(bytes(242, 242, 247), Color::black());
}

} // namespace gfx
