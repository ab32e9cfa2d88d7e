/*
 * A scroll view that starts with scrolling off and switches it off again whenever a touch callback
 * finds a single finger down, so a one-finger stroke does not pan the content.
 */
#include <cutout/EraserContentView.h>

#include <ui/Event.h>

namespace cutout {

void EraserContentView::initialize() {
    ui::ScrollView::initialize();
    setScrollEnabled(false);
    setCanCancelContentTouches(true);
    setDelaysContentTouches(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

bool EraserContentView::pointInside(gfx::Point point, const ui::Event* event) const {
    // While the touch view is alive, its bounds in its own coordinates replace the scroll view's
    // own hit test.
    if (auto touch = m_touchView.lock())
        return touch->bounds().contains(convert(point, touch.get()));
    return ui::ScrollView::pointInside(point, event);
}

void EraserContentView::stopScrollingForOneFinger(const ui::Event& event) {
    // With two or more touches the scroll setting is left as it was.
    if (event.allTouches().size() == 1)
        setScrollEnabled(false);
}

void EraserContentView::touchesBegan(const ui::TouchSet&, const ui::Event& event) {
    stopScrollingForOneFinger(event);
}

void EraserContentView::touchesMoved(const ui::TouchSet&, const ui::Event& event) {
    stopScrollingForOneFinger(event);
}

void EraserContentView::touchesEnded(const ui::TouchSet&, const ui::Event& event) {
    stopScrollingForOneFinger(event);
}

void EraserContentView::touchesCancelled(const ui::TouchSet&, const ui::Event& event) {
    stopScrollingForOneFinger(event);
}

} // namespace cutout
