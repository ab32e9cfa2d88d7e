#pragma once

#include <editor/EditRenderModel.h>

#include <gfx/AffineTransform.h>
#include <gfx/Rect.h>
#include <ui/View.h>

#include <memory>
#include <optional>

namespace editor {

// The view of one canvas layer. Its frame is the canvas view's bounds; the layer's pictures sit centred in
// it under `trans`, whose translation is the layer's offset from the canvas centre. Touches hit it only
// inside the layer's turned rectangle. Main thread.
class EditRenderView : public ui::View {
public:
    using ui::View::View;

    // The layer's unturned size on the canvas, origin (0, 0).
    const gfx::Rect& renderBounds() const { return m_renderBounds; }
    // The axis-aligned frame of the layer's outline inside this view.
    const gfx::Rect& renderFrame() const { return m_renderFrame; }
    double editOperationInsert() const { return m_editOperationInsert; }

    const gfx::AffineTransform& trans() const { return m_trans; }
    virtual void setTrans(const gfx::AffineTransform& trans);

    // While a pinch changes `trans` frame after frame, the layer's pictures keep the transform they had
    // when it began and this view takes the change as its own transform, so the window moves the view's
    // kept picture instead of drawing every picture in it again. Ending places the pictures under `trans`.
    void beginLiveTransform();
    void endLiveTransform();
    bool isTransformLive() const { return m_liveBase.has_value(); }
    const std::shared_ptr<EditRenderModel>& editRenderModel() const { return m_editRenderModel; }

    virtual double fitScale(double width, double height) const;
    // Here only takes the model's transform as `trans`.
    virtual void setRenderModel(std::shared_ptr<EditRenderModel> model);

    // Draws the layer into an export bitmap of the canvas's aspect (top-left origin, one unit a pixel).
    virtual void drawIn(gfx::Context& context) const;

    // Itself inside the layer's turned rectangle, else none; never a subview, never when hidden.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;

protected:
    void initialize() override;

    gfx::Rect m_renderBounds;
    gfx::Rect m_renderFrame;
    gfx::AffineTransform m_trans;
    // The transform the pictures keep while a live transform runs.
    std::optional<gfx::AffineTransform> m_liveBase;
    double m_editOperationInsert{0};
    std::shared_ptr<EditRenderModel> m_editRenderModel;
};

} // namespace editor
