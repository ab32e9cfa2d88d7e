// The app's drawing program: draws SVG documents that came from outside the app (written afresh by the
// app's shape model) into the pictures the app hands it, behind the limits the app started it with. It
// links the SVG library and Cairo and nothing else of the app.
#include "SvgDrawServer.h"
#include "SvgPainter.h"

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

} // namespace

int main() {
    // The app hands over the socket as the standard input.
    return svgdraw::serve(0, drawDocument);
}
