// The app's drawing program: draws SVG documents that came from outside the app (written afresh by the
// app's shape model) into the pictures the app hands it, behind the limits the app started it with. It
// links the SVG library and Cairo and nothing else of the app.
#include "SvgDrawServer.h"
#include "SvgPainter.h"

#include <array>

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

// Draws a small document of the program's own once, so that what the SVG library and Cairo set up on first
// use is done while the app has not asked for anything yet (it starts the process ahead of its drawings).
void warmUp() {
    static constexpr char kDocument[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                                        R"(<path d="M0 0H4V4z" fill="#000"/></svg>)";
    const SvgPainter painter(
        std::span(reinterpret_cast<const std::uint8_t*>(kDocument), sizeof kDocument - 1));
    std::array<std::uint8_t, 4 * 4 * 4> pixels{};
    (void)painter.paint(4, 4, 4, 4, pixels);
}

} // namespace

int main() {
    warmUp();
    // The app hands over the socket as the standard input.
    return svgdraw::serve(0, drawDocument);
}
