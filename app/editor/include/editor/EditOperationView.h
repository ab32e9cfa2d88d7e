#pragma once

#include <editor/ActionViewOptions.h>
#include <editor/EditOperationViewDelegate.h>

#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>

#include <gfx/AffineTransform.h>
#include <gfx/EdgeInsets.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Button;
class GestureRecognizer;
class ShapeLayer;
} // namespace ui

namespace editor {

class EditRenderView;

// The selection frame laid over the canvas: a rounded board around the selected layer, turned with it,
// with up to four corner views (the bottom-right one the scale-and-rotate handle unless the caller puts
// another view there). It owns the canvas gestures: a tap selects, a one- or two-finger pan moves, a pinch
// scales, a rotation turns and a drag on the handle scales and turns about the layer's centre. Changes go
// straight into the layer view's `trans` (scale, then rotation, then translation). While the layer moves
// the rotation snaps to quarter turns, the centre to the canvas's centre lines and the outer edges to the
// canvas's edges, with guides and a haptic tick when a centre or edge snap engages. It must cover at least
// the canvas. Main thread only; create with ui::make<EditOperationView>().
class EditOperationView : public ui::View, public ui::GestureRecognizerDelegate {
public:
    using ui::View::View;

    // Set by the editor while a layer panel is open: shown corner views take this hidden state.
    bool shouldHideButtons{false};

    // The scale-and-rotate handle (made on first use).
    const std::shared_ptr<ui::Button>& zoomButton();
    std::shared_ptr<EditRenderView> targetView() const { return m_targetView.lock(); }
    std::weak_ptr<EditOperationViewDelegate> delegate;
    const std::optional<ActionViewOptions>& actionViewOptions() const { return m_actionViewOptions; }
    // Takes the old corner views off the frame and puts the new ones on it, above the board.
    void setActionViewOptions(std::optional<ActionViewOptions> options);
    // Room around the layer, in layer units.
    const gfx::EdgeInsets& boarderInsert() const { return m_boarderInsert; }

    const std::shared_ptr<ui::ShapeLayer>& boardLayer();
    const std::shared_ptr<ui::ShapeLayer>& referenceLineLayer();
    const std::shared_ptr<ui::ShapeLayer>& angleLineLayer();

    // The turned layer's extent in the canvas's space, as of the last layout.
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }

    const gfx::AffineTransform& moveTrans() const { return m_moveTrans; }
    const gfx::AffineTransform& scaleTrans() const { return m_scaleTrans; }
    const gfx::AffineTransform& rotateTrans() const { return m_rotateTrans; }

    // Snapping distance, in points.
    static constexpr double alignmentOffset = 1.0;
    // Length of the centre guides at each edge of the frame.
    static constexpr double referenceLineLength = 48;
    // Rotations within this angle of a snapping quarter turn snap to it.
    static constexpr double angleSnap = 0.05235987755982988;

    // Selects `view` with its corner views, or clears the selection with (null, none). Options without a
    // bottom-right view get the handle there; no options, no corner views at all. The layout (and with
    // `animated` the selection pulse) follows on the next turn of the main queue.
    void setTargetView(const std::shared_ptr<EditRenderView>& view, std::optional<ActionViewOptions> options,
                       bool animated);
    // Takes the factors again from the target's `trans` (after undo, aspect and panel changes), shows the
    // board and corner views as a selection does and lays out; no pulse, buttons and insets unchanged.
    void updateTransform();
    void hideButtons();
    void showButtons();

    // The gesture actions.
    void handleTap(ui::GestureRecognizer& recognizer);
    void transformViewHandlePin(ui::GestureRecognizer& recognizer);
    void transformViewHandleMove(ui::GestureRecognizer& recognizer);
    void transformViewHandleRotation(ui::GestureRecognizer& recognizer);
    void handleZoomPan(ui::GestureRecognizer& recognizer);

    // Pinch, pan and rotation run together, never together with a drag of the handle.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer,
                                                        ui::GestureRecognizer& other) override;
    // A tap on a corner button is the button's, not a selection.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                             const ui::Touch& touch) override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

private:
    void setupFrame();
    void addGestures();
    void takeFactors(const gfx::AffineTransform& trans);
    void applyTransform();
    void layoutFrame();
    void drawBoard(EditRenderView& target);
    void updateBounds(EditRenderView& target);
    void setRotation(double angle);
    void alignToCenter();
    void alignToEdges();
    void drawReferenceLines(bool vertical, bool horizontal);
    void gestureDidFinish(ui::GestureRecognizer& recognizer);
    void endTransform();
    void endLiveTransform();
    void playSelectAnimation();
    void playHaptic();
    void forEachCorner(const std::function<void(const std::shared_ptr<ui::View>&)>& body) const;
    // The midpoint of the target's renderFrame, in the target's space.
    static gfx::Point renderCenter(const EditRenderView& target);

    std::shared_ptr<ui::Button> m_zoomButton;
    std::weak_ptr<EditRenderView> m_targetView;
    // The layer whose transform a pinch changes live (see EditRenderView::beginLiveTransform).
    std::weak_ptr<EditRenderView> m_liveTarget;
    std::optional<ActionViewOptions> m_actionViewOptions;
    gfx::EdgeInsets m_boarderInsert;
    std::shared_ptr<ui::ShapeLayer> m_boardLayer;
    std::shared_ptr<ui::ShapeLayer> m_referenceLineLayer;
    std::shared_ptr<ui::ShapeLayer> m_angleLineLayer;
    double m_minX{0};
    double m_minY{0};
    double m_maxX{0};
    double m_maxY{0};
    gfx::AffineTransform m_moveTrans;
    gfx::AffineTransform m_scaleTrans;
    gfx::AffineTransform m_rotateTrans;
    std::vector<const ui::GestureRecognizer*> m_responseGestureRecognizers;
    const ui::GestureRecognizer* m_tapRecognizer{nullptr};
    gfx::Point m_startPoint;
    double m_startAngle{0};
    double m_lastAngle{0};
    std::optional<double> m_lastDistance;
    bool m_canPlayX{false};
    bool m_canPlayY{false};
    bool m_canPlayMinX{false};
    bool m_canPlayMinY{false};
    bool m_canPlayMaxX{false};
    bool m_canPlayMaxY{false};
};

} // namespace editor
