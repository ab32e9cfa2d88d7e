/*
 * Turns touches into the canvas transform and forwards one-finger pans to a callback for the
 * tools. Move, scale and rotation live in separate matrices that the gesture actions update, and
 * the combined result is applied to the content view. The recognizers are created on first use and
 * hold weak references back, so the object must be owned by a shared_ptr before attach() is
 * called.
 */
#include <cutout/CanvasGestures.h>

#include <cutout/CutoutViews.h>
#include <cutout/GestureTouchView.h>
#include <cutout/ReferenceLineView.h>

#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>

#include <cmath>

namespace cutout {

namespace {

// Cancelled and failed gestures count as ended too, so limits are applied and guide lines removed
// when a touch is interrupted.
bool hasEnded(const ui::GestureRecognizer& gesture) {
    using State = ui::GestureRecognizer::State;
    const State state = gesture.state();
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

// Uses two matrix entries so that rotation does not disturb the result: scale 2 turned by 90
// degrees has a = 0 and c of size 2, which still gives 2. It assumes equal scaling on both axes.
double scaleOf(const gfx::AffineTransform& t) {
    return std::sqrt(t.a * t.a + t.c * t.c);
}

// The created recognizer is stored in the same object its action calls, so a strong capture would
// form a cycle and neither would be freed. With delegated set, the object also decides which
// gestures may run together.
template <class Recognizer>
std::shared_ptr<Recognizer> makeRecognizer(CanvasGestures& gestures, void (CanvasGestures::*action)(),
                                           bool delegated) {
    std::weak_ptr<CanvasGestures> weak = gestures.weak_from_this();
    auto recognizer = ui::make<Recognizer>([weak, action](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            ((*self).*action)();
    });
    if (delegated)
        recognizer->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(gestures.shared_from_this()));
    return recognizer;
}

} // namespace

CanvasGestures::CanvasGestures(CutoutViews& views, std::function<void()> pan)
    : m_views(&views), m_pan(std::move(pan)) {}

CanvasGestures::~CanvasGestures() = default;

void CanvasGestures::attach(ui::View& touchSurface) {
    touchSurface.addGestureRecognizer(panGes().sharedAs<ui::GestureRecognizer>());
    touchSurface.addGestureRecognizer(moveGes().sharedAs<ui::GestureRecognizer>());
    touchSurface.addGestureRecognizer(doubleGes().sharedAs<ui::GestureRecognizer>());
    touchSurface.addGestureRecognizer(scaleGes().sharedAs<ui::GestureRecognizer>());
    touchSurface.addGestureRecognizer(rotateGes().sharedAs<ui::GestureRecognizer>());
}

ui::PanGestureRecognizer& CanvasGestures::panGes() {
    if (!m_panGes) {
        std::weak_ptr<CanvasGestures> weak = weak_from_this();
        m_panGes = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer&) {
            auto self = weak.lock();
            if (self && self->m_pan)
                self->m_pan();
        });
        m_panGes->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(shared_from_this()));
        // One finger draws and two fingers move the canvas; these touch limits keep the two pans
        // apart.
        m_panGes->setMaximumNumberOfTouches(1);
    }
    return *m_panGes;
}

ui::PanGestureRecognizer& CanvasGestures::moveGes() {
    if (!m_moveGes) {
        m_moveGes = makeRecognizer<ui::PanGestureRecognizer>(*this, &CanvasGestures::moveAction, true);
        m_moveGes->setMinimumNumberOfTouches(2);
        m_moveGes->setMaximumNumberOfTouches(2);
    }
    return *m_moveGes;
}

ui::TapGestureRecognizer& CanvasGestures::doubleGes() {
    if (!m_doubleGes) {
        m_doubleGes = makeRecognizer<ui::TapGestureRecognizer>(*this, &CanvasGestures::doubleAction, false);
        m_doubleGes->setNumberOfTapsRequired(2);
    }
    return *m_doubleGes;
}

ui::PinchGestureRecognizer& CanvasGestures::scaleGes() {
    if (!m_scaleGes)
        m_scaleGes = makeRecognizer<ui::PinchGestureRecognizer>(*this, &CanvasGestures::pinchAction, true);
    return *m_scaleGes;
}

ui::RotationGestureRecognizer& CanvasGestures::rotateGes() {
    if (!m_rotateGes)
        m_rotateGes =
            makeRecognizer<ui::RotationGestureRecognizer>(*this, &CanvasGestures::rotateAction, true);
    return *m_rotateGes;
}

// The parts are kept separate so that one can be clamped, snapped or reset without disturbing the
// others. Matrix products depend on order, so this order must stay the same for the canvas not to
// jump.
gfx::AffineTransform CanvasGestures::transform() const {
    return m_moveTrans.concatenating(m_scaleTrans).concatenating(m_rotateTrans);
}

double CanvasGestures::canvasZoom() const {
    return scaleOf(transform());
}

void CanvasGestures::applyCanvasTransform() {
    m_views->contentView().setTransform(transform());
}

void CanvasGestures::moveAction() {
    auto& move = moveGes();
    auto& surface = m_views->gestureView();
    const gfx::Point translation = move.translation(&surface);
    m_moveTrans = m_moveTrans.translatedBy(translation.x, translation.y);
    applyCanvasTransform();
    // Resetting the translation makes the next event report just the new movement. Without it,
    // readings of 10 and then 15 would add up to 25 instead of 15.
    move.setTranslation({0, 0}, &surface);
}

// Multiplies the scale by the change since the last event, which is why the recognizer is set back
// to 1. The limits are not enforced until the pinch ends, so the canvas can go past them
// meanwhile.
void CanvasGestures::pinchAction() {
    auto& pinch = scaleGes();
    m_scaleTrans = m_scaleTrans.scaledBy(pinch.scale(), pinch.scale());
    applyCanvasTransform();
    pinch.setScale(1);
    if (!hasEnded(pinch))
        return;
    // Limits the final scale to the range 0.5 to 10: 0.3 becomes 0.5 and 12 becomes 10. The
    // animation below then glides from the overshoot to the limit.
    double scale = scaleOf(m_scaleTrans);
    if (scale < 0.5) {
        m_scaleTrans = gfx::AffineTransform::scale(0.5, 0.5);
        scale = 0.5;
    }
    if (scale > 10)
        m_scaleTrans = gfx::AffineTransform::scale(10, 10);
    std::weak_ptr<CanvasGestures> weak = weak_from_this();
    ui::View::animate(0.2, [weak] {
        if (auto self = weak.lock())
            self->applyCanvasTransform();
    });
}

void CanvasGestures::rotateAction() {
    auto& rotation = rotateGes();
    auto& lines = m_views->referenceLineView();
    using State = ui::GestureRecognizer::State;
    if (rotation.state() == State::Began) {
        m_startRotate = m_rotateTrans;
    } else if (rotation.state() == State::Changed) {
        // rotation() counts from the start of the gesture and is not reset here, so it is added to
        // the saved starting matrix. Adding it to the current one would count earlier turns again.
        m_rotateTrans = m_startRotate.rotatedBy(rotation.rotation());
        auto& content = m_views->contentView();
        const gfx::Point centre = content.convert(content.bounds().center(), &lines);
        // m_rotateTrans holds rotation alone, so its first two entries are the cosine and sine and
        // atan2 returns the angle.
        const float angle = std::atan2(float(m_rotateTrans.b), float(m_rotateTrans.a));
        const gfx::Size size = m_scaleTrans.apply(content.bounds().size);
        // Snapping replaces the shown rotation but not m_startRotate. The next event starts again
        // from the unsnapped angle, so the user can turn out of a snap.
        if (const auto snapped = lines.updateAngle(angle, centre, size))
            m_rotateTrans = gfx::AffineTransform::rotation(*snapped);
        applyCanvasTransform();
    }
    if (hasEnded(rotation))
        lines.clearLines();
}

// Resets position and rotation and shows the content at 0.9 of its size, not at full size.
void CanvasGestures::doubleAction() {
    m_scaleTrans = gfx::AffineTransform::scale(0.9, 0.9);
    m_moveTrans = gfx::AffineTransform::identity();
    m_rotateTrans = gfx::AffineTransform::identity();
    applyCanvasTransform();
}

// Lets move, pinch and rotate run together in any pairing, while a drawing pan is never combined
// with them. It compares with the stored pointers and not the getters, so asking does not create a
// recognizer.
bool CanvasGestures::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                                    ui::GestureRecognizer& second) {
    if (&first == m_panGes.get() && &second == m_panGes.get())
        return true;
    const auto isCanvasGesture = [this](const ui::GestureRecognizer& recognizer) {
        return &recognizer == m_moveGes.get() || &recognizer == m_scaleGes.get() ||
               &recognizer == m_rotateGes.get();
    };
    return isCanvasGesture(first) && isCanvasGesture(second);
}

} // namespace cutout
