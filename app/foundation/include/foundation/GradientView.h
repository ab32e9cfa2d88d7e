#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class GradientLayer;
}

namespace foundation {

// A view whose background fades from transparent at the top to 70 % black at the bottom, below its
// subviews. Main thread only.
class GradientView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }

    // Builds the gradient layer; runs once, on creation.
    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
};

} // namespace foundation
