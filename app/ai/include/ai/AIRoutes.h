#pragma once

#include <foundation/OperationEntry.h>

#include <gfx/Point.h>
#include <gfx/Rect.h>

#include <functional>
#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class View;
class ViewController;
} // namespace ui

namespace ai {

// The screens of other areas that the AI screens open, one slot each, filled at start-up (tests install
// recording fakes). An empty slot makes its step do nothing, logged. Main thread only.
struct AIRoutes {
    // A new save page for `image`, made for the feature `from`; the AI screen pushes it.
    std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<gfx::Image> image,
                                                      foundation::OperationEntry from)>
        makeSavePage;
    // A new cartoon photo guide; the photo picker presents it.
    std::function<std::shared_ptr<ui::ViewController>()> makeCartoonGuide;
    // A new AI expand help page; the AI expand screen presents it full screen.
    std::function<std::shared_ptr<ui::ViewController>()> makeAIExpandHelp;
    // The hint that the photo can be moved inside the canvas, covering `frame` with its picture at
    // `targetPoint`; the AI expand screen adds it over itself, and it goes at the first touch.
    std::function<std::shared_ptr<ui::View>(gfx::Rect frame, gfx::Point targetPoint)> makeMoveImageGuide;

    // The program's table.
    static AIRoutes& shared();
};

// Makes the save page through the route and pushes it, animated, on `screen`'s navigation controller.
// False (logged) when there is no route, no page or no navigation controller.
bool pushSavePage(ui::ViewController& screen, std::shared_ptr<gfx::Image> image,
                  foundation::OperationEntry from);

} // namespace ai
