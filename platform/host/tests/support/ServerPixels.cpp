/*
 * Finds a window by its exact size among the root window's children and copies its pixels into an
 * image. It opens and closes its own display connection on each call, so it shares no state with
 * the code that drew the window.
 */
#include "support/ServerPixels.h"

#include <gfx/Image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <utility>
#include <vector>

std::shared_ptr<gfx::Image> serverPixels(int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::shared_ptr<gfx::Image> shown;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // Stops at the first match that could be read; a window that fails a check or cannot be
        // captured is passed over.
        for (unsigned i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable || attributes.width != width ||
                attributes.height != height)
                continue;
            XImage* image =
                XGetImage(display, children[i], 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
            if (!image)
                continue;
            if (image->bits_per_pixel == 32) {
                std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const unsigned long value = XGetPixel(image, x, y);
                        std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 4;
                        // Lowest byte first gives the BGRA order: a value of 0x3366CC is stored as
                        // CC, 66, 33, 255. Full alpha means premultiplying changes nothing.
                        p[0] = std::uint8_t(value & 0xff);
                        p[1] = std::uint8_t((value >> 8) & 0xff);
                        p[2] = std::uint8_t((value >> 16) & 0xff);
                        p[3] = 255;
                    }
                shown = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height,
                                               std::move(pixels));
            }
            // Needed for skipped pixel depths too, since the image belongs to this function.
            XDestroyImage(image);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}
