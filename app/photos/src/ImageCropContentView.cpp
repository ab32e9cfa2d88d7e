#include <photos/ImageCropContentView.h>

namespace photos {

ui::View* ImageCropContentView::hitTest(gfx::Point point, const ui::Event* event) {
    ui::View* found = View::hitTest(point, event);
    if (found && found != this)
        return found;
    // Only touches inside the container: a point beside it belongs to the views around it.
    if (auto responder = responderView.lock(); responder && pointInside(point, event) && !isHidden())
        return responder.get();
    return found;
}

} // namespace photos
