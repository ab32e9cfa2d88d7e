#pragma once

#include <gfx/AffineTransform.h>

#include <ui/View.h>

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

// The shape preview: the photo at 0.9 of its fitted size and, with a shape, a veil over everything
// with a hole in the shape's outline. Create with ui::make<CutoutShapeView>(); it redraws after every
// change of a field.
class CutoutShapeView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<gfx::Image>& originalImage() const { return m_originalImage; }
    void setOriginalImage(std::shared_ptr<gfx::Image> image);
    // The shape's mask for the photo's size; none shows no veil.
    const std::shared_ptr<gfx::Image>& maskImage() const { return m_maskImage; }
    void setMaskImage(std::shared_ptr<gfx::Image> image);
    // The shape's placement (ShapeTransform::composed()).
    const gfx::AffineTransform& trans() const { return m_trans; }
    void setTrans(const gfx::AffineTransform& trans);

protected:
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::shared_ptr<gfx::Image> m_originalImage;
    std::shared_ptr<gfx::Image> m_maskImage;
    gfx::AffineTransform m_trans;
};

} // namespace cutout
