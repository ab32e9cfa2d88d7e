#pragma once

#include <ui/View.h>

#include <gfx/Color.h>

#include <memory>
#include <optional>

namespace ui {
class ShapeLayer;
}

namespace foundation {

// The eyedropper's loupe: a ring 14 points wide filled with the colour under the finger, outlined in grey,
// with a small white cross around an open centre so the picked pixel stays visible. It takes no touches.
// Meant to be square (the ring's radius follows the width). Main thread only.
class ColorPickerIndicator : public ui::View {
public:
    using ui::View::View;

    // The ring's fill; none leaves only the outlines. Changes show at once, without animation.
    const std::optional<gfx::Color>& color() const { return m_color; }
    void setColor(std::optional<gfx::Color> color);

    const std::shared_ptr<ui::ShapeLayer>& shaperLayer() const { return m_shaperLayer; }
    const std::shared_ptr<ui::ShapeLayer>& centerLayer() const { return m_centerLayer; }

    // Builds the two layers; runs once, on creation.
    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::optional<gfx::Color> m_color;
    std::shared_ptr<ui::ShapeLayer> m_shaperLayer;
    std::shared_ptr<ui::ShapeLayer> m_centerLayer;
};

} // namespace foundation
