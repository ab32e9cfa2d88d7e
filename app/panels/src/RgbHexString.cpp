/*
 * Gives the hex text that ShadowColorsView compares with its palette entries.
 */
#include <panels/RgbHexString.h>

#include <foundation/ColorUtilities.h>

namespace panels {

std::string rgbHexString(const gfx::Color& color) {
    return foundation::ColorUtilities::toHexString(color, false);
}

} // namespace panels
