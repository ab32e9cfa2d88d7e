#pragma once

namespace foundation {

// Screen metrics used for layout everywhere. Each is computed once, at its first use, and then fixed for
// the process (they do not follow rotation or window resizing). The main screen is the application's
// first window (the one the app fills); before any window exists it is a phone screen of 390 × 844
// points at scale 3. The safe-area insets are those of the key window, 0 when no window is key at first
// use. Main thread for the first use; any thread afterwards.
double safeAreaBottom();
double safeAreaTop();
double screenWidth();
double screenHeight();
double screenScale();
// True when the main screen is narrower than 350 points.
bool isSmallScreen();

constexpr double navigationBarHeight = 44.0;

// Whether a screen `width` points wide counts as small (350 itself does not).
constexpr bool isSmallScreenWidth(double width) {
    return width < 350;
}

} // namespace foundation
