#pragma once

namespace gfx {
class Font;
}

namespace foundation {

// The five faces of the app's interface font, by weight; each falls back to the system font of the same
// size when the face is not installed. Any thread.
struct ScreenFonts {
    static gfx::Font regular(double size);
    static gfx::Font medium(double size);
    static gfx::Font semibold(double size);
    static gfx::Font bold(double size);
    static gfx::Font heavy(double size);
};

} // namespace foundation
