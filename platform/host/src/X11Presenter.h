#pragma once

#include <memory>
#include <span>

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace host {

// Puts an SDL window's frames up on its X server through memory shared with the server, without the
// wait for the server that SDL's own window surface makes after every update (a round trip per frame).
// The memory put up last is written again only once the server has said it read it, which it has long
// done by the next frame. Its own connection to the server carries the puts and those replies, so they
// wake nothing else. Main thread only.
class X11Presenter {
public:
    // Null when the window is not on a local X server with shared memory whose pixels are 32-bit BGRX (the
    // host then presents through SDL's window surface).
    static std::unique_ptr<X11Presenter> open(SDL_Window* window);
    struct X11;
    // Made by open().
    explicit X11Presenter(std::unique_ptr<X11> x11);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The window-sized surface (ARGB8888) to draw the next frame into, made anew when the window's size
    // changed; null when it cannot be made.
    SDL_Surface* surface();
    // Sends `rects` of the surface to the window, and does not wait.
    void put(std::span<const SDL_Rect> rects);

private:
    // Waits for the server to have read the memory put up last.
    void finishPut();
    void releaseImage();

    std::unique_ptr<X11> m_x11;
};

} // namespace host
