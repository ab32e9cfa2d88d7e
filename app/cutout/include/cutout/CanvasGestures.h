#pragma once

#include <gfx/AffineTransform.h>

#include <ui/GestureRecognizerDelegate.h>

#include <functional>
#include <memory>

namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
class View;
} // namespace ui

namespace cutout {

class CutoutViews;

// The cutout canvas's gestures and its transform: one finger is the chosen tool's (handed to `pan`), two
// fingers move, zoom and turn the canvas, a double tap puts it back. The transform is composed as
// move · scale · rotate and applied to the content view; the turn snaps to right angles near them, with
// reference lines. Main thread only; made with std::make_shared (its recognisers hold it weakly).
class CanvasGestures : public ui::GestureRecognizerDelegate,
                       public std::enable_shared_from_this<CanvasGestures> {
public:
    // `views` must outlive the gestures; `pan` is called for every state change of the one-finger pan.
    CanvasGestures(CutoutViews& views, std::function<void()> pan);
    ~CanvasGestures() override;

    // Puts the recognisers on the touch surface.
    void attach(ui::View& touchSurface);

    ui::PanGestureRecognizer& panGes();
    ui::PanGestureRecognizer& moveGes();
    ui::TapGestureRecognizer& doubleGes();
    ui::PinchGestureRecognizer& scaleGes();
    ui::RotationGestureRecognizer& rotateGes();

    const gfx::AffineTransform& moveTrans() const { return m_moveTrans; }
    const gfx::AffineTransform& scaleTrans() const { return m_scaleTrans; }
    const gfx::AffineTransform& rotateTrans() const { return m_rotateTrans; }
    // moveTrans · scaleTrans · rotateTrans.
    gfx::AffineTransform transform() const;
    // The canvas scale the brushes keep their on-screen size against, whatever the rotation.
    double canvasZoom() const;

    void moveAction();
    // Free while the fingers are down; within 0.5 ... 10 once they lift.
    void pinchAction();
    void rotateAction();
    void doubleAction();
    // The tool pan with itself; moving, zooming and turning with one another; nothing else.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                        ui::GestureRecognizer& second) override;

private:
    void applyCanvasTransform();

    CutoutViews* m_views;
    std::function<void()> m_pan;
    gfx::AffineTransform m_moveTrans;
    gfx::AffineTransform m_scaleTrans{gfx::AffineTransform::scale(0.9, 0.9)};
    gfx::AffineTransform m_rotateTrans;
    gfx::AffineTransform m_startRotate;
    std::shared_ptr<ui::PanGestureRecognizer> m_panGes;
    std::shared_ptr<ui::PanGestureRecognizer> m_moveGes;
    std::shared_ptr<ui::TapGestureRecognizer> m_doubleGes;
    std::shared_ptr<ui::PinchGestureRecognizer> m_scaleGes;
    std::shared_ptr<ui::RotationGestureRecognizer> m_rotateGes;
};

} // namespace cutout
