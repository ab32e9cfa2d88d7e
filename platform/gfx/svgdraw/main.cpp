// The app's drawing program: draws SVG documents that came from outside the app (written afresh by the
// app's shape model) into the pictures the app hands it, behind the limits the app started it with. It
// links the SVG library and Cairo and nothing else of the app.
#include "SvgDrawServer.h"
#include "SvgPainter.h"

#include <malloc.h>

#include <vector>

namespace {

using namespace gfx::codec;

svgdraw::Status drawDocument(std::span<const std::uint8_t> document, const svgdraw::Request& request,
                             std::span<std::uint8_t> pixels) {
    const SvgPainter painter(document);
    if (!painter.loaded())
        return svgdraw::Status::NotDrawn;
    bool outOfMemory = false;
    if (painter.paint(int(request.width), int(request.height), request.viewportWidth, request.viewportHeight,
                      pixels, &outOfMemory))
        return svgdraw::Status::Drawn;
    return outOfMemory ? svgdraw::Status::OutOfMemory : svgdraw::Status::NotDrawn;
}

// Draws a document of the program's own once, at an icon's size, with what icons are made of, so that what
// the SVG library and Cairo set up on first use (and the code they run, paged in) is done while the app has
// not asked for anything yet (it starts the process ahead of its drawings).
void warmUp() {
    static constexpr char kDocument[] =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)~"
        R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff"/>)~"
        R"~(</linearGradient><clipPath id="c"><circle cx="50" cy="50" r="45"/></clipPath></defs>)~"
        R"~(<g fill="#000" clip-path="url(#c)"><rect x="5" y="5" width="40" height="40" rx="4"/>)~"
        R"~(<circle cx="70" cy="30" r="20" fill="url(#g)"/><ellipse cx="30" cy="75" rx="20" ry="12"/>)~"
        R"~(<polygon points="55,55 95,60 75,95"/><path d="M10 50 C30 20 70 80 90 50 Z" fill-opacity="0.5"/>)~"
        R"~(<polyline points="5,95 50,60 95,95" fill="none" stroke="#000" stroke-width="3"/></g></svg>)~";
    const SvgPainter painter(
        std::span(reinterpret_cast<const std::uint8_t*>(kDocument), sizeof kDocument - 1));
    std::vector<std::uint8_t> pixels(100 * 100 * 4);
    (void)painter.paint(100, 100, 100, 100, pixels);
}

} // namespace

int main() {
    // Memory freed after a drawing stays with the process for the next (up to a few icons' worth), rather
    // than going back to the system to be faulted in again: fresh pages are dear on a virtual machine.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    warmUp();
    // The app hands over the socket as the standard input.
    return svgdraw::serve(0, drawDocument);
}
