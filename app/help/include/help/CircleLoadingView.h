#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class ShapeLayer;
}

namespace help {

// A spinner: an arc of 324 degrees in the app's main colour, turning once a second after
// startAnimation(). There is no stop: the owner hides or removes the view. Main thread only.
class CircleLoadingView : public ui::View {
public:
    using ui::View::View;

    static constexpr const char* rotationAnimationKey = "rotationAnimation";

    const std::shared_ptr<ui::ShapeLayer>& shapeLayer() const { return m_shapeLayer; }

    // Starts the rotation unless it runs already.
    virtual void startAnimation();

protected:
    void initialize() override;
    virtual void setupUI();
    void layoutSubviews() override;

private:
    void updatePath();

    std::shared_ptr<ui::ShapeLayer> m_shapeLayer;
};

} // namespace help
