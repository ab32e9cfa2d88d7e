#pragma once

#include <ui/View.h>

#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace ai {

// A loupe: draws the layer tree of `targetView` magnified `scale` times around `targetPoint` (a
// point in the target's own space), which shows at this view's centre. The owner sets the three
// and calls setNeedsDisplay(); the picture is the target's model state at that moment.
class MagnifyView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> targetView() const { return m_targetView.lock(); }
    void setTargetView(const std::shared_ptr<ui::View>& view) { m_targetView = view; }
    const std::optional<gfx::Point>& targetPoint() const { return m_targetPoint; }
    void setTargetPoint(std::optional<gfx::Point> point) { m_targetPoint = point; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

protected:
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::weak_ptr<ui::View> m_targetView;
    std::optional<gfx::Point> m_targetPoint;
    double m_scale{1};
};

} // namespace ai
