#pragma once

#include <ui/ScrollView.h>

#include <memory>

namespace cutout {

// The cutout canvas's scroll view. Scrolling starts off and is turned off again by every
// one-finger event (a finger paints, two fingers move the canvas); touches end here and never
// pass up the responder chain. Like GestureTouchView, it takes touches anywhere over its
// touchView. Create with ui::make<EraserContentView>().
class EraserContentView : public ui::ScrollView {
public:
    using ui::ScrollView::ScrollView;

    std::shared_ptr<ui::View> touchView() const { return m_touchView.lock(); }
    void setTouchView(const std::shared_ptr<ui::View>& view) { m_touchView = view; }

    bool pointInside(gfx::Point point, const ui::Event* event) const override;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    void initialize() override;

private:
    void stopScrollingForOneFinger(const ui::Event& event);

    std::weak_ptr<ui::View> m_touchView;
};

} // namespace cutout
