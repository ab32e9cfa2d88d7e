#pragma once

#include <gfx/Color.h>
#include <gfx/UserInterfaceStyle.h>

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Colours from and to hexadecimal strings, appearance-dependent colours, and the app's palette.
// Pure functions; any thread.
namespace ColorUtilities {

// The colour of a hex string as stored in templates, lists and settings. Surrounding white space,
// one leading "#" and (when the string starts with it) every "0x" are ignored, case does not
// matter. Six or eight digits read as RRGGBB[AA] pairs; three or four as single-digit R G B [A]
// components worth digit/255 (so "#FFF" is a very dark grey: stored data was made that way). A
// group may carry one leading sign. Anything else, and an absent string, gives clear (0, 0, 0, 0).
gfx::Color fromHex(std::optional<std::string_view> hex);
// The same for the three- and six-digit forms only, with the alpha given; an unreadable string
// gives clear with alpha 0.
gfx::Color fromHexWithAlpha(std::string_view hex, double alpha);
// "#RRGGBB" or, with alpha, "#RRGGBBAA" in upper case, each component × 255 rounded half away from
// zero and kept within 0...255. Empty for colours that are not RGB (grey and pattern colours); a
// dynamic colour is resolved for `style` first.
std::string toHexString(const gfx::Color& color, bool includeAlpha,
                        gfx::UserInterfaceStyle style = gfx::UserInterfaceStyle::Unspecified);
// `dark` under the dark style, `light` under every other.
gfx::Color dynamic(const gfx::Color& dark, const gfx::Color& light);

// Named colours: the app's colour asset of that name (ColorAssets, main bundle), else a fallback.
gfx::Color mainColor();
gfx::Color black1();
gfx::Color text1();
gfx::Color text2();
gfx::Color text3();
gfx::Color background1();
gfx::Color background2();
gfx::Color background3();
gfx::Color background4();
gfx::Color background5();
gfx::Color line1();
gfx::Color line2();

// Fixed colours.
gfx::Color gray98();
gfx::Color gray95();
gfx::Color coolGray95();
gfx::Color gray92();
gfx::Color gray81();
gfx::Color gray79();
gfx::Color gray75();
gfx::Color gray73();
gfx::Color gray60();
gfx::Color gray38();
gfx::Color gray28();
gfx::Color gray16();
gfx::Color gray10();
gfx::Color gray07();
gfx::Color darkSlate();
gfx::Color palePink();
gfx::Color brightRed();

} // namespace ColorUtilities

} // namespace foundation
