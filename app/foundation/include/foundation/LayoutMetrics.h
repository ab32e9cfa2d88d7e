#pragma once

#include <gfx/Rect.h>

namespace foundation {

// Sizes the screens share, named once. A screen's own numbers stay beside its builder.

// The frame a builder gives its root view: the phone screen the layouts were drawn for. The presenting
// window resizes the root before the first layout pass, so nothing is drawn at this size on other screens.
inline constexpr gfx::Rect kScreenCanvas{0, 0, 390, 844};

// The ad banner at the bottom of a page.
inline constexpr double kBannerHeight = 50;

// The square back button at the top leading corner of the full-screen pages.
inline constexpr double kBackButtonSide = 44;

// The inset of a page's content from the screen's sides.
inline constexpr double kPageMargin = 16;

// The top of the back button on pages that lay out below the status bar themselves.
inline constexpr double kBackButtonTop = kPageMargin + 28;

} // namespace foundation
