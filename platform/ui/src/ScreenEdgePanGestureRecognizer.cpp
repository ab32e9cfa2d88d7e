/*
 * Fails a pan whose first touch lands too far from the chosen window edges, and otherwise leaves
 * the touches to the ordinary pan.
 */
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/Window.h>

namespace ui {

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchSet& added, const Event& event) {
    // Holds only while all touches are newly added, so a finger joining later is not tested
    // against the edges.
    if (state() == State::Possible && numberOfTouches() == added.size()) {
        Window* window = view() ? view()->window() : nullptr;
        if (!window) {
            setState(State::Failed);
            return;
        }
        gfx::Point p = added.front()->locationInWindow();
        gfx::Rect screen = window->bounds();
        bool atEdge = ((m_edges & Left) && p.x - screen.minX() <= edgeDistance) ||
                      ((m_edges & Right) && screen.maxX() - p.x <= edgeDistance) ||
                      ((m_edges & Top) && p.y - screen.minY() <= edgeDistance) ||
                      ((m_edges & Bottom) && screen.maxY() - p.y <= edgeDistance);
        if (!atEdge) {
            setState(State::Failed);
            return;
        }
    }
    PanGestureRecognizer::touchesBegan(added, event);
}

} // namespace ui
