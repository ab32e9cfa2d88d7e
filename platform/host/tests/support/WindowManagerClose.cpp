/*
 * Finds the X window behind an SDL window and sends a window a close request as an X client
 * message, so a test can close a window from outside SDL.
 */
#include "WindowManagerClose.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

unsigned long newestSdlX11Window() {
    SDL_Window* window = nullptr;
    // SDL numbers windows upward from 1, so the last id found belongs to the newest window.
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id))
            window = found;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

bool sendWindowManagerClose(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &close) != 0;
    // XSendEvent only queues the event; closing the connection flushes it to the server.
    XCloseDisplay(display);
    return sent;
}
