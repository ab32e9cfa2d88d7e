#pragma once

#include <ui/View.h>

#include <gfx/Forward.h>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
}

namespace foundation {

// One picture repeated in a row of three tiles (one left of the view, one at its origin, one right of
// it), each scaled to cover the view, the whole row shifted sideways by `offset`. Main thread only.
class LoopImageView : public ui::View {
public:
    using ui::View::View;

    // The repeated picture; given to every tile at once (no relayout is asked for).
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image);
    // Horizontal shift of the row, in points; read by the layout.
    double offset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }
    // The tiles, left to right.
    const std::vector<std::shared_ptr<ui::ImageView>>& imageViews() const { return m_imageViews; }

    // Makes the three tiles; runs once, on creation.
    virtual void setupTiles();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<gfx::Image> m_image;
    double m_offset{0};
    std::vector<std::shared_ptr<ui::ImageView>> m_imageViews;
};

} // namespace foundation
