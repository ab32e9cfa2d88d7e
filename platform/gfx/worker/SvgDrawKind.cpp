// The worker's side of the SVG kind: draws a document that came from outside the app (written afresh by the
// app's shape model) into the picture the request's output holds, with the drawing code the app's own
// documents are drawn with in process (SvgPainter.h). The worker links the SVG library and Cairo for it.
#include "Kinds.h"
#include "SvgDrawParameters.h"
#include "SvgPainter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gfx::codec {

namespace {

using sandbox::worker::Reply;
using sandbox::worker::Status;
using sandbox::worker::Work;

class SvgDrawKind final : public sandbox::worker::KindHandler {
public:
    sandbox::Kind kind() const override { return sandbox::Kind::SvgDraw; }

    // Draws a document of its own once, at an icon's size, with what icons are made of, so that what the SVG
    // library and Cairo set up on first use (and the code they run, paged in) is done while the app has not
    // asked for anything yet (it starts workers ahead of its drawings). The shape model writes no text, so
    // the SVG library never needs a font here.
    void warmUp() override {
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

    Status handle(const Work& work, Reply& reply) override {
        SvgDrawParameters parameters;
        if (work.parameters.size() != sizeof parameters)
            return Status::BadRequest;
        std::memcpy(&parameters, work.parameters.data(), sizeof parameters);
        const std::size_t pictureBytes = std::size_t(parameters.width) * parameters.height * 4;
        if (parameters.width == 0 || parameters.height == 0 || work.input.empty() ||
            work.output.size() != pictureBytes)
            return Status::BadRequest;
        // The picture starts transparent: a buffer kept from an earlier request is cleared first.
        if (!work.outputIsZero)
            std::fill(work.output.begin(), work.output.end(), std::uint8_t(0));
        const SvgPainter painter(work.input);
        if (!painter.loaded())
            return Status::NotDone;
        bool outOfMemory = false;
        if (!painter.paint(int(parameters.width), int(parameters.height), parameters.viewportWidth,
                           parameters.viewportHeight, work.output, &outOfMemory))
            return outOfMemory ? Status::OutOfMemory : Status::NotDone;
        reply.outputBytes = pictureBytes;
        return Status::Done;
    }
};

} // namespace

} // namespace gfx::codec

sandbox::worker::KindHandler& sandbox::worker::svgDrawKind() {
    static gfx::codec::SvgDrawKind kind;
    return kind;
}
