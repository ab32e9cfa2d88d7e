/*
 * Lets touches on the view's own empty area pass through, while its subviews still receive theirs.
 */
#include <avatar/AvatarListView.h>

namespace avatar {

ui::View* AvatarListView::hitTest(gfx::Point point, const ui::Event* event) {
    ui::View* hit = ui::View::hitTest(point, event);
    return hit == this ? nullptr : hit;
}

} // namespace avatar
