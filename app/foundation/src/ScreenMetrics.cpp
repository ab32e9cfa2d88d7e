/*
 * Answers questions about screen size, scale and safe area from values computed once and then
 * kept. The first call of a function fixes its result for the rest of the run, so the window
 * should exist by then. Size and scale come from the application's first window, the insets from
 * the key window.
 */
#include <foundation/ScreenMetrics.h>

#include <foundation/WindowLookup.h>

#include <ui/Application.h>
#include <ui/Window.h>

#include <gfx/Rect.h>

namespace foundation {

namespace {

// These defaults, 390 by 844 at scale 3, apply if the application has no window at the first call.
struct MainScreen {
    gfx::Rect bounds{0, 0, 390, 844};
    double scale{3};
};

const MainScreen& mainScreen() {
    static const MainScreen screen = [] {
        MainScreen found;
        auto windows = ui::Application::shared().windows();
        if (!windows.empty()) {
            found.bounds = windows.front()->bounds();
            found.scale = windows.front()->scale();
        }
        return found;
    }();
    return screen;
}

} // namespace

double safeAreaBottom() {
    static const double value = [] {
        auto window = keyWindow();
        // Without a key window the inset is 0, and that 0 is kept as well.
        return window ? window->safeAreaInsets().bottom : 0.0;
    }();
    return value;
}

double safeAreaTop() {
    static const double value = [] {
        auto window = keyWindow();
        return window ? window->safeAreaInsets().top : 0.0;
    }();
    return value;
}

double screenWidth() {
    static const double value = mainScreen().bounds.width();
    return value;
}

double screenHeight() {
    static const double value = mainScreen().bounds.height();
    return value;
}

double screenScale() {
    static const double value = mainScreen().scale;
    return value;
}

bool isSmallScreen() {
    static const bool value = isSmallScreenWidth(mainScreen().bounds.width());
    return value;
}

} // namespace foundation
