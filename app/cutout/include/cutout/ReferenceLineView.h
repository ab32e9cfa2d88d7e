#pragma once

#include <ui/View.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>

namespace ui {
class ShapeLayer;
}

namespace cutout {

// Shows that the canvas rotation has snapped to a right angle: a dashed cross through the canvas centre
// and short ticks at the four edges in line with it, with one tap as the snap begins. It only draws and
// answers whether an angle snaps; it takes no touches. Main thread only.
class ReferenceLineView : public ui::View {
public:
    using ui::View::View;

    // Within this of a right angle (3 degrees) the rotation snaps.
    static constexpr double snapWindow = 0.05235987755982988;
    static constexpr double tickLength = 30;

    ui::ShapeLayer& referenceLineLayer() const { return *m_referenceLineLayer; }
    ui::ShapeLayer& angleLineLayer() const { return *m_angleLineLayer; }
    bool shouldPlay() const { return m_shouldPlay; }
    // Insets from the edges where the ticks start (the host keeps the bottom clear of its menus).
    const gfx::EdgeInsets& padding() const { return m_padding; }
    void setPadding(const gfx::EdgeInsets& padding) { m_padding = padding; }
    gfx::Point centerPoint() const { return m_centerPoint; }
    bool showLine() const { return m_showLine; }

    // The four edge ticks in line with `point`.
    void drawCentreLines(gfx::Point point);
    // Records `center`; when `angle` (radians, −π...π) lies from a multiple of π/2 up to 3 degrees further
    // from zero, draws the lines, taps once per entry into the window and answers that multiple; otherwise
    // clears the lines and answers none. The quotient is truncated, so the window is one-sided.
    std::optional<double> updateAngle(double angle, gfx::Point center, gfx::Size size);
    // Removes both drawings and re-arms the tap.
    void clearLines();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> m_referenceLineLayer;
    bool m_shouldPlay{true};
    gfx::EdgeInsets m_padding;
    gfx::Point m_centerPoint;
    bool m_showLine{false};
    std::shared_ptr<ui::ShapeLayer> m_angleLineLayer;
};

} // namespace cutout
