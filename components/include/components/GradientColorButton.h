#pragma once

#include <ui/Button.h>

#include <gfx/Color.h>
#include <gfx/Point.h>

#include <memory>

// A button with a two-colour linear gradient behind its title and image. The gradient points are in the
// unit space of the button ((0,0) top-left, (1,1) bottom-right), top to bottom by default. The colours are
// resolved for the button's appearance when a gradient property is set and again when its traits change,
// so appearance-dependent colours follow light and dark. No gradient shows until one of the four
// properties is set or the traits change. Main thread only.
class GradientColorButton : public ui::Button {
public:
    using ui::Button::Button;

    const gfx::Color& startColor() const { return m_startColor; }
    virtual void setStartColor(gfx::Color color);
    const gfx::Color& endColor() const { return m_endColor; }
    virtual void setEndColor(gfx::Color color);
    gfx::Point startPoint() const { return m_startPoint; }
    virtual void setStartPoint(gfx::Point point);
    gfx::Point endPoint() const { return m_endPoint; }
    virtual void setEndPoint(gfx::Point point);

    // Read from the layer; setting it rounds the layer and clips the content to it.
    double cornerRadius() const;
    virtual void setCornerRadius(double radius);

    // The gradient layer, lowest of the button's layers.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }

    // Hands the points, locations 0 and 1 and the colours resolved for the current appearance to the
    // gradient layer.
    virtual void setupGradientLayer();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    gfx::Color m_startColor{gfx::Color::clear()};
    gfx::Color m_endColor{gfx::Color::clear()};
    gfx::Point m_startPoint{0.5, 0};
    gfx::Point m_endPoint{0.5, 1};
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
};
