#pragma once

#include <ui/Window.h>

#include <gfx/Forward.h>
#include <gfx/Size.h>

#include <cstdint>
#include <memory>
#include <string>

namespace host {

// A desktop window over SDL2 showing one phone-sized ui::Window.
//
// Input: the mouse is one finger; Ctrl-drag pinches about the press point
// (right spreads, left closes); Alt-drag rotates about it; Ctrl+Alt-drag
// pinches and rotates at once about the window's centre (the fingers mirror
// each other there, one following the pointer); Shift-drag is a two-finger
// pan; the wheel scrolls the view under the pointer; typed text and
// Backspace/Return/arrows/Home/End go to the first responder. While a text
// input is first responder, a simulated keyboard area of `keyboardHeight`
// points (the window's keyboard) covers the bottom of the screen. Focus
// changes make the application active or not; minimising the window sends
// it to the background, restoring it brings it back, active.
//
// The host owns the main run loop's wait (it sleeps on the window system's events) and
// presents the frames the window asks for (see ui::Window::onDisplay): in the
// turn of a change, and at the display's frame times while something on
// screen moves. The SDL window may be
// resized; the phone screen is scaled to fit. Main thread only.
class SdlHost {
public:
    struct Options {
        gfx::Size size{390, 844};
        // Pixels per point of the rendered frame; 0 takes the display's scale.
        double scale{0};
        std::string title{"Corvane"};
        double keyboardHeight{291};
        // Reads every presented frame back from the screen (for tests).
        bool keepPresentedPixels{false};
    };

    explicit SdlHost(Options options);
    SdlHost() : SdlHost(Options{}) {}
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // False when SDL could not open a window; error() then says why.
    bool isOpen() const { return m_open; }
    const std::string& error() const { return m_error; }

    ui::Window& window() { return *m_window; }
    const std::shared_ptr<ui::Window>& windowPointer() const { return m_window; }

    // Runs the main run loop until stop() is called or the application
    // terminates. Closing the window asks the application to terminate
    // (ui::Application::requestTermination), which its delegate may put off.
    void run();
    void stop();

    // Frames shown so far, and (with keepPresentedPixels) the pixels of the
    // last one as read back from the screen, at the frame's pixel size.
    int framesPresented() const { return m_framesPresented; }
    const std::shared_ptr<gfx::Image>& presentedPixels() const { return m_presentedPixels; }
    // Pixels sent to the screen for the last frame: only what the
    // window composited again.
    double lastUploadedPixels() const { return m_lastUploadedPixels; }

private:
    struct Sdl;
    void pollEvents();
    void present(ui::Window& window);
    void sendFingers(ui::Touch::Phase phase);
    bool keyboardShown() const;

    Options m_options;
    std::unique_ptr<Sdl> m_sdl;
    std::shared_ptr<ui::Window> m_window;
    bool m_open{false};
    std::string m_error;
    int m_framesPresented{0};
    double m_lastUploadedPixels{0};
    std::shared_ptr<gfx::Image> m_presentedPixels;
    bool m_textInput{false};
    gfx::Point m_hover;
    std::uint64_t m_inputObserver{0};

    // The synthesised fingers of the current mouse gesture.
    enum class Gesture { None, OneFinger, Pinch, Rotate, PinchRotate, TwoFingerPan };
    Gesture m_gesture{Gesture::None};
    gfx::Point m_press;
    gfx::Point m_pointer;
    std::int64_t m_nextTouchId{0};
    std::int64_t m_fingerIds[2]{};
};

} // namespace host
