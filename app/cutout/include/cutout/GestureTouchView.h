#pragma once

#include <ui/View.h>

#include <memory>

namespace cutout {

// A plain view that takes touches anywhere over another view (touchView), whatever its own frame
// and transform: the cutout screen's canvas layers use it so that a finger anywhere over the
// mask bitmap's view reaches them. Create with ui::make<GestureTouchView>().
class GestureTouchView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> touchView() const { return m_touchView.lock(); }
    void setTouchView(const std::shared_ptr<ui::View>& view) { m_touchView = view; }

    // Inside when the point lies within touchView's bounds; without a touchView, the view's own
    // bounds decide.
    bool pointInside(gfx::Point point, const ui::Event* event) const override;

private:
    std::weak_ptr<ui::View> m_touchView;
};

} // namespace cutout
