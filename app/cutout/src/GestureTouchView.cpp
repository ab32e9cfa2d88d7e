/*
 * Tests a point against the linked touch view while it exists, otherwise against its own area.
 */
#include <cutout/GestureTouchView.h>

namespace cutout {

bool GestureTouchView::pointInside(gfx::Point point, const ui::Event* event) const {
    if (auto touch = m_touchView.lock())
        return touch->bounds().contains(convert(point, touch.get()));
    return ui::View::pointInside(point, event);
}

} // namespace cutout
