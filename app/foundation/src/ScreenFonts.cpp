/*
 * Creates fonts in five weights. Each method pairs a fixed SFUIText face name with the caller's
 * size and leaves the choice between named and system font to namedOrSystem().
 */
#include <foundation/ScreenFonts.h>

#include <gfx/Font.h>

namespace foundation {

gfx::Font ScreenFonts::regular(double size) {
    return gfx::Font::namedOrSystem("SFUIText-Regular", size);
}

gfx::Font ScreenFonts::medium(double size) {
    return gfx::Font::namedOrSystem("SFUIText-Medium", size);
}

gfx::Font ScreenFonts::semibold(double size) {
    return gfx::Font::namedOrSystem("SFUIText-Semibold", size);
}

gfx::Font ScreenFonts::bold(double size) {
    return gfx::Font::namedOrSystem("SFUIText-Bold", size);
}

gfx::Font ScreenFonts::heavy(double size) {
    return gfx::Font::namedOrSystem("SFUIText-Heavy", size);
}

} // namespace foundation
