#pragma once

#include <editor/EditRenderModel.h>

#include <text/Render/TextRenderData.h>

#include <gfx/TextLayout.h>

#include <gfx/Size.h>

#include <limits>
#include <optional>

namespace editor {

// A text layer: its styled text laid out and rendered as the layer's picture (thumbnailImage). Laid out only
// by renderImage (snapshot copies carry render data and no layout).
class TextRenderModel : public EditRenderModel {
public:
    TextRenderModel() = default;

    std::optional<text::TextRenderData> renderData;

    // Lays the text out and renders the picture at the editor scale.
    void renderImage();
    // The text drawn into a context whose user space is the text's box (y down); `layerScale` and `angle`
    // are that space's scale and rotation on the output, `outputScale` scales the shadow only.
    void drawText(gfx::Context& context, bool flipped, double layerScale, double angle,
                  double outputScale) const;
    // The laid-out text; none until renderImage.
    const std::optional<gfx::TextLayout>& layout() const { return m_layout; }
    // The used size of the laid-out text plus twice the padding; zero without render data.
    gfx::Size textSize() const;

    // No layout, no rendering (undo snapshots).
    std::shared_ptr<EditRenderModel> snapshotCopy() const override;
    // Laid out and rendered (undo restores).
    std::shared_ptr<EditRenderModel> copy() const override;
    bool isEqual(const EditRenderModel& other) const override;
    // Fits the used size, without padding.
    double fitScale(double width, double height) const override;
    // A model of the same text, rendered.
    std::shared_ptr<EditRenderModel> makeEmptyModel() const override;
    // The text is drawn by drawOnCanvas, which knows the canvas.
    void draw(gfx::Context&) const override {}
    // The text box centred on `centre`, then turned, scaled and moved by `placement`, drawn into a context
    // whose unit is one canvas point; `outputScale` scales the shadow only.
    void drawPlaced(gfx::Context& context, gfx::Point centre, const gfx::AffineTransform& placement,
                    double outputScale) const;
    void drawOnCanvas(gfx::Context& context, gfx::Size canvas) const override;

private:
    gfx::Size usedSize() const;

    // The wrapping width last set; unlimited at first.
    double m_containerWidth{std::numeric_limits<double>::infinity()};
    std::optional<gfx::TextLayout> m_layout;
};

} // namespace editor
