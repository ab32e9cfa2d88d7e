#pragma once

#include <gfx/Point.h>
#include <ui/View.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace foundation {
class Grid3X3;
}
namespace ui {
class GradientLayer;
class ImageView;
} // namespace ui

namespace panels {

// The view behind the canvas's layers: a solid colour or linear gradient, a photo, or, when the
// background is transparent, a checkerboard that stands for transparency (its tile follows the light or
// dark appearance by itself). Carries the rule-of-thirds grid shown while a layer is dragged. The export
// reads its gradient layer and its image back. Main thread.
class EditBackgroundView : public ui::View {
public:
    using Locations = std::pair<gfx::Point, gfx::Point>;

    using ui::View::View;

    const std::shared_ptr<foundation::Grid3X3>& gridView() const { return m_gridView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }
    bool isClear() const { return m_isClear; }

    // Shows `colors` (one colour as two equal stops; top to bottom unless `locations` are given) or, with
    // no colours, nothing on the gradient layer (its points stay); `image` over it. Runs no transaction
    // of its own: callers disable actions so that nothing animates.
    virtual void setBackground(std::shared_ptr<gfx::Image> image,
                               std::optional<std::vector<std::string>> colors,
                               std::optional<Locations> locations);
    virtual void setup();
    // The checkerboard as background colour while the background is clear, else none.
    virtual void updateTransparencyPattern();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    std::shared_ptr<foundation::Grid3X3> m_gridView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    bool m_isClear{true};
};

} // namespace panels
