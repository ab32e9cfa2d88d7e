// Two fingers move, zoom and turn the cutout canvas; a double tap puts it back. The turn snaps to right
// angles near them, with reference lines.
#include <cutout/CutoutController.h>

#include <cutout/GestureTouchView.h>
#include <cutout/ReferenceLineView.h>

#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>

#include <cmath>

namespace cutout {

namespace {

// Cancelled and failed gestures count as ended too, so the clamping of the zoom and the clearing
// of the lines also happen when a gesture is broken off.
bool hasEnded(const ui::GestureRecognizer& gesture) {
    using State = ui::GestureRecognizer::State;
    const State state = gesture.state();
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

// The length of one row of the matrix, which is the zoom factor as long as both axes are scaled
// alike, as pinchAction does. A factor of 3 gives a = 3 and c = 0, hence 3.
double scaleOf(const gfx::AffineTransform& t) {
    return std::sqrt(t.a * t.a + t.c * t.c);
}

template <class Recognizer>
std::shared_ptr<Recognizer> makeRecognizer(CutoutController& screen, void (CutoutController::*action)(),
                                           bool delegated) {
    // The screen owns the recognizer, so the callback holds the screen weakly; a strong hold would
    // keep both alive for good. A callback arriving after the screen is gone does nothing.
    std::weak_ptr<CutoutController> weak = screen.weakAs<CutoutController>();
    auto recognizer = ui::make<Recognizer>([weak, action](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            ((*self).*action)();
    });
    if (delegated)
        recognizer->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(screen.sharedAs<CutoutController>()));
    return recognizer;
}

} // namespace

ui::PanGestureRecognizer& CutoutController::panGes() {
    if (!m_panGes) {
        m_panGes = makeRecognizer<ui::PanGestureRecognizer>(*this, &CutoutController::panAction, true);
        // One finger only, which leaves two-finger drags to moveGes.
        m_panGes->setMaximumNumberOfTouches(1);
    }
    return *m_panGes;
}

ui::PanGestureRecognizer& CutoutController::moveGes() {
    if (!m_moveGes) {
        m_moveGes = makeRecognizer<ui::PanGestureRecognizer>(*this, &CutoutController::moveAction, true);
        // Minimum and maximum together demand exactly two fingers, so moving the canvas cannot be
        // mistaken for a brush stroke.
        m_moveGes->setMinimumNumberOfTouches(2);
        m_moveGes->setMaximumNumberOfTouches(2);
    }
    return *m_moveGes;
}

ui::TapGestureRecognizer& CutoutController::doubleGes() {
    if (!m_doubleGes) {
        m_doubleGes = makeRecognizer<ui::TapGestureRecognizer>(*this, &CutoutController::doubleAction, false);
        m_doubleGes->setNumberOfTapsRequired(2);
    }
    return *m_doubleGes;
}

ui::PinchGestureRecognizer& CutoutController::scaleGes() {
    if (!m_scaleGes)
        m_scaleGes = makeRecognizer<ui::PinchGestureRecognizer>(*this, &CutoutController::pinchAction, true);
    return *m_scaleGes;
}

ui::RotationGestureRecognizer& CutoutController::rotateGes() {
    if (!m_rotateGes)
        m_rotateGes =
            makeRecognizer<ui::RotationGestureRecognizer>(*this, &CutoutController::rotateAction, true);
    return *m_rotateGes;
}

// Move, zoom and turn are kept as three transforms so that each gesture changes only its own. They
// are joined here in one fixed order; another order would change where a drag takes a canvas that
// is already zoomed or turned.
void CutoutController::applyCanvasTransform() {
    contentView().setTransform(m_moveTrans.concatenating(m_scaleTrans).concatenating(m_rotateTrans));
}

void CutoutController::moveAction() {
    auto& move = moveGes();
    const gfx::Point translation = move.translation(&gestureView());
    m_moveTrans = m_moveTrans.translatedBy(translation.x, translation.y);
    applyCanvasTransform();
    // Setting the translation back to zero makes the next call report only the new travel. If the
    // fingers go 5 points and then 3 more, the steps are 5 and 3; without this they would be 5 and
    // 8, adding up to 13.
    move.setTranslation({0, 0}, &gestureView());
}

void CutoutController::pinchAction() {
    auto& pinch = scaleGes();
    m_scaleTrans = m_scaleTrans.scaledBy(pinch.scale(), pinch.scale());
    applyCanvasTransform();
    // The factor is used up on each call, as with the move: 1.2 followed by 1.1 gives 1.32 in all.
    // Without the reset the zoom would run away.
    pinch.setScale(1);
    if (!hasEnded(pinch))
        return;
    // Free while the fingers are down; within 0.5...10 once they lift.
    double scale = scaleOf(m_scaleTrans);
    // A canvas pinched down to 0.3 comes back to 0.5, and one at 14 comes back to 10. The
    // transform is replaced outright, then the animation below carries the canvas to it.
    if (scale < 0.5) {
        m_scaleTrans = gfx::AffineTransform::scale(0.5, 0.5);
        scale = 0.5;
    }
    if (scale > 10)
        m_scaleTrans = gfx::AffineTransform::scale(10, 10);
    std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
    ui::View::animate(0.2, [weak] {
        if (auto self = weak.lock())
            self->applyCanvasTransform();
    });
}

void CutoutController::rotateAction() {
    auto& rotation = rotateGes();
    using State = ui::GestureRecognizer::State;
    if (rotation.state() == State::Began) {
        // The turn is measured from where it began, unlike move and zoom, which add up small
        // steps. A snap therefore never alters the base: if 88 degrees is snapped to 90, a
        // following reading of 80 still gives 80.
        m_startRotate = m_rotateTrans;
    } else if (rotation.state() == State::Changed) {
        m_rotateTrans = m_startRotate.rotatedBy(rotation.rotation());
        auto& content = contentView();
        const gfx::Point centre = content.convert(content.bounds().center(), &referenceLineView());
        // The current angle in radians, between minus pi and pi. A quarter turn has a = 0 and b =
        // 1, which gives half of pi.
        const float angle = std::atan2(float(m_rotateTrans.b), float(m_rotateTrans.a));
        // Only the zoom is applied to the size, because the angle is handed over separately.
        const gfx::Size size = m_scaleTrans.apply(content.bounds().size);
        // A snapped angle replaces the whole turn, not just the last step, so the canvas lands
        // exactly on it.
        if (const auto snapped = referenceLineView().updateAngle(angle, centre, size))
            m_rotateTrans = gfx::AffineTransform::rotation(*snapped);
        applyCanvasTransform();
    }
    if (hasEnded(rotation))
        referenceLineView().clearLines();
}

// The canvas rests at 0.9 and not at full size, which leaves a margin around it. All three
// transforms are replaced, so later gestures carry on from this state.
void CutoutController::doubleAction() {
    m_scaleTrans = gfx::AffineTransform::scale(0.9, 0.9);
    m_moveTrans = gfx::AffineTransform::identity();
    m_rotateTrans = gfx::AffineTransform::identity();
    applyCanvasTransform();
}

bool CutoutController::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                                      ui::GestureRecognizer& second) {
    if (&first == m_panGes.get() && &second == m_panGes.get())
        return true;
    // Move, zoom and turn may run together in any pairing, so two fingers can do all three at
    // once; the one-finger pan does not join them. The fields are compared directly, because the
    // accessors would create a recognizer just to answer the question.
    const auto isCanvasGesture = [this](const ui::GestureRecognizer& recognizer) {
        return &recognizer == m_moveGes.get() || &recognizer == m_scaleGes.get() ||
               &recognizer == m_rotateGes.get();
    };
    return isCanvasGesture(first) && isCanvasGesture(second);
}

} // namespace cutout
