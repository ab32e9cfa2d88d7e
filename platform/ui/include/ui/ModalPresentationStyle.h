#pragma once

namespace ui {

// How a presented controller covers its presenter.
enum class ModalPresentationStyle {
    // Page sheet, as the platform chooses by default.
    Automatic,
    // Covers the screen; the presenter's view leaves the window once the
    // presentation has finished (and it gets the disappear calls).
    FullScreen,
    // Covers the screen, but the presenter stays drawn beneath (for
    // translucent screens); the presenter gets no disappear calls.
    OverFullScreen,
    // The transitioning delegate's animator places the views; the presenter
    // stays drawn beneath.
    Custom,
    // A card below the top safe area with rounded top corners; the presenter
    // stays drawn beneath.
    PageSheet,
};

} // namespace ui
