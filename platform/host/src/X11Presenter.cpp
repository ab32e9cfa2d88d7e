#include "X11Presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace host {

namespace {

// Set by the error handler while the server attaches a segment (it cannot when it runs elsewhere).
bool s_attachFailed = false;

int noteAttachError(Display*, XErrorEvent*) {
    s_attachFailed = true;
    return 0;
}

} // namespace

struct X11Presenter::X11 {
    SDL_Window* sdlWindow{nullptr};
    Display* display{nullptr};
    ::Window window{0};
    GC gc{nullptr};
    Visual* visual{nullptr};
    int depth{0};
    // The event type of the server's word that it has read a put.
    int completion{0};
    XShmSegmentInfo segment{};
    XImage* image{nullptr};
    SDL_Surface* surface{nullptr};
    int width{0};
    int height{0};
    // A put the server may still be reading, and the rectangles of the last one.
    bool pending{false};
    std::vector<SDL_Rect> shown;

    ~X11() {
        if (gc)
            XFreeGC(display, gc);
        if (display)
            XCloseDisplay(display);
    }

    // Takes what has already been read from the server; true when it says it read the last put.
    bool takeQueued() {
        bool read = false;
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            read = read || event.type == completion;
        }
        return read;
    }

    bool makeImage(int w, int h) {
        image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment, unsigned(w),
                                unsigned(h));
        if (!image)
            return false;
        const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(h);
        segment.shmid = image->bits_per_pixel == 32 ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
        if (segment.shmid < 0) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        const bool mapped = segment.shmaddr != reinterpret_cast<char*>(-1);
        bool attached = false;
        if (mapped) {
            s_attachFailed = false;
            auto* previous = XSetErrorHandler(noteAttachError);
            XShmAttach(display, &segment);
            XSync(display, False);
            XSetErrorHandler(previous);
            attached = !s_attachFailed;
        }
        // The segment goes once both sides have let go of it.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (attached) {
            image->data = segment.shmaddr;
            surface = SDL_CreateRGBSurfaceWithFormatFrom(image->data, w, h, 32, image->bytes_per_line,
                                                         SDL_PIXELFORMAT_ARGB8888);
        }
        if (!surface) {
            if (attached) {
                XShmDetach(display, &segment);
                XSync(display, False);
            }
            if (mapped)
                shmdt(segment.shmaddr);
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        width = w;
        height = h;
        return true;
    }
};

std::unique_ptr<X11Presenter> X11Presenter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    // Shared memory reaches only a server on this machine.
    const char* name = DisplayString(info.info.x11.display);
    if (!name || !(name[0] == ':' || std::string_view(name).starts_with("unix:")))
        return nullptr;
    auto x11 = std::make_unique<X11>();
    x11->sdlWindow = window;
    x11->window = info.info.x11.window;
    x11->display = XOpenDisplay(name);
    if (!x11->display || !XShmQueryExtension(x11->display))
        return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x11->display, x11->window, &attributes) || !attributes.visual)
        return nullptr;
    const Visual& visual = *attributes.visual;
    if ((attributes.depth != 24 && attributes.depth != 32) || visual.red_mask != 0xff0000 ||
        visual.green_mask != 0xff00 || visual.blue_mask != 0xff)
        return nullptr;
    x11->visual = attributes.visual;
    x11->depth = attributes.depth;
    x11->completion = XShmGetEventBase(x11->display) + ShmCompletion;
    XGCValues values{};
    values.graphics_exposures = False;
    x11->gc = XCreateGC(x11->display, x11->window, GCGraphicsExposures, &values);
    if (!x11->gc)
        return nullptr;
    auto presenter = std::make_unique<X11Presenter>(std::move(x11));
    // A server that cannot reach this process's shared memory (another machine's, or another IPC
    // namespace's) refuses the first segment.
    if (!presenter->surface())
        return nullptr;
    return presenter;
}

X11Presenter::X11Presenter(std::unique_ptr<X11> x11) : m_x11(std::move(x11)) {}

X11Presenter::~X11Presenter() {
    releaseImage();
}

SDL_Surface* X11Presenter::surface() {
    X11& x = *m_x11;
    finishPut();
    int w = 0, h = 0;
    SDL_GetWindowSize(x.sdlWindow, &w, &h);
    if (w <= 0 || h <= 0)
        return nullptr;
    if (x.image && w == x.width && h == x.height)
        return x.surface;
    releaseImage();
    return x.makeImage(w, h) ? x.surface : nullptr;
}

void X11Presenter::put(std::span<const SDL_Rect> rects) {
    X11& x = *m_x11;
    if (!x.image)
        return;
    auto& shown = x.shown;
    shown.clear();
    for (const SDL_Rect& r : rects) {
        const int x0 = std::max(r.x, 0);
        const int y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, x.width);
        const int y1 = std::min(r.y + r.h, x.height);
        if (x1 > x0 && y1 > y0)
            shown.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const SDL_Rect& r = shown[i];
        // The server reads the puts in order: word of the last one is word of them all.
        XShmPutImage(x.display, x.window, x.gc, x.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h),
                     i + 1 == shown.size() ? True : False);
    }
    if (shown.empty())
        return;
    XFlush(x.display);
    x.pending = true;
}

void X11Presenter::finishPut() {
    X11& x = *m_x11;
    if (!x.pending)
        return;
    // By the next frame the server has mostly said so already, and its word often came in with the
    // last flush: the connection is read only when it has not, and waited on only when the server is behind.
    if (!x.takeQueued() && !(XEventsQueued(x.display, QueuedAfterReading) > 0 && x.takeQueued())) {
        XSync(x.display, False);
        x.takeQueued();
    }
    x.pending = false;
}

void X11Presenter::releaseImage() {
    X11& x = *m_x11;
    if (!x.image)
        return;
    finishPut();
    SDL_FreeSurface(x.surface);
    x.surface = nullptr;
    XShmDetach(x.display, &x.segment);
    // The server lets go of the segment before it is unmapped here.
    XSync(x.display, False);
    shmdt(x.segment.shmaddr);
    XDestroyImage(x.image);
    x.image = nullptr;
    x.width = x.height = 0;
}

} // namespace host
