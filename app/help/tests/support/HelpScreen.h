#pragma once

#include <ui/Window.h>

#include <testkit/ScreenTest.h>

namespace help {

// The one screen of the help tests: 375 × 812 with safe-area insets 44 / 34 (screen metrics are fixed
// for the process at their first use, so every fixture of a program uses the same).
class HelpScreenTest : public testkit::ScreenTest {
protected:
    static constexpr double W = 375;
    static constexpr double H = 812;

    HelpScreenTest() : ScreenTest({W, H}, 1.0) { window().setSafeAreaInsets({44, 0, 34, 0}); }
};

} // namespace help
