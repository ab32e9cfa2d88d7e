/*
 * Lets touches through to whatever lies beneath, except where they land on a button.
 */
#include <editor/ReplaceIndicatorContainerView.h>

#include <ui/Button.h>

namespace editor {

ui::View* ReplaceIndicatorContainerView::hitTest(gfx::Point point, const ui::Event* event) {
    auto* hit = ui::View::hitTest(point, event);
    return dynamic_cast<ui::Button*>(hit) ? hit : nullptr;
}

} // namespace editor
