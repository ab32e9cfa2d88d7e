/*
 * Shows an image full screen and lets the user drag, pinch and rotate it, with a double tap to put
 * it back. Each gesture adds its latest change to a transform of its own and then resets its
 * recognizer, and applyTransform combines the three into the image view's transform. Zoom limits
 * are applied when a pinch finishes. The back button clears the transforms, calls close if it is
 * set and dismisses the screen.
 */
#include <cutout/CutoutPreviewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/ScreenMetrics.h>

#include <ui/ImageView.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>

#include <gfx/Image.h>

#include <cmath>

namespace cutout {

namespace {

bool hasFinished(const ui::GestureRecognizer& recognizer) {
    using State = ui::GestureRecognizer::State;
    const State state = recognizer.state();
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

} // namespace

// Fits the image to the screen width less the margins and centers it vertically. On a 390 x 844
// screen with margins of 15, a 1200 x 1600 image becomes 360 x 480 at y = 182. A null image leaves
// the current one, and a zero width gives height 0 instead of a division by zero.
void CutoutPreviewController::setImage(std::shared_ptr<gfx::Image> image) {
    if (!image)
        return;
    m_image = std::move(image);
    auto& view = imageView();
    view.setImage(m_image);
    const gfx::Size size = m_image->size();
    const double width = foundation::screenWidth() - 2 * m_contentInsert;
    const double height = size.width > 0 ? width * size.height / size.width : 0;
    view.setFrame(
        gfx::Rect{m_contentInsert, (foundation::screenHeight() - height) / 2, width, height}.integral());
}

foundation::BaseButton& CutoutPreviewController::backButton() {
    if (!m_backButton) {
        m_backButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_backButton->setEdgeInsets({-10, -10, -10, -10});
        m_backButton->setFrame({16, foundation::safeAreaTop() + 10, 24, 24});
        foundation::ExitMark::apply(*m_backButton, "cutout_back", gfx::Color::white());
        m_backButton->addTarget(*this, &CutoutPreviewController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

ui::ImageView& CutoutPreviewController::imageView() {
    if (!m_imageView) {
        m_imageView = ui::make<ui::ImageView>();
        m_imageView->setUserInteractionEnabled(true);
    }
    return *m_imageView;
}

ui::PanGestureRecognizer& CutoutPreviewController::moveGes() {
    if (!m_moveGes) {
        // The controller owns the recognizer, so a strong capture in its handler would keep both
        // alive forever. The other recognizers do the same.
        std::weak_ptr<CutoutPreviewController> weak = sharedAs<CutoutPreviewController>();
        m_moveGes = ui::make<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->moveAction();
        });
        m_moveGes->setMinimumNumberOfTouches(1);
        // Two fingers are allowed so that the image can be dragged while it is pinched or rotated.
        m_moveGes->setMaximumNumberOfTouches(2);
        m_moveGes->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(sharedAs<CutoutPreviewController>()));
    }
    return *m_moveGes;
}

ui::TapGestureRecognizer& CutoutPreviewController::tapGes() {
    if (!m_tapGes) {
        std::weak_ptr<CutoutPreviewController> weak = sharedAs<CutoutPreviewController>();
        m_tapGes = ui::make<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->tapAction();
        });
        m_tapGes->setNumberOfTapsRequired(2);
        m_tapGes->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(sharedAs<CutoutPreviewController>()));
    }
    return *m_tapGes;
}

ui::PinchGestureRecognizer& CutoutPreviewController::scaleGes() {
    if (!m_scaleGes) {
        std::weak_ptr<CutoutPreviewController> weak = sharedAs<CutoutPreviewController>();
        m_scaleGes = ui::make<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->pinchAction();
        });
        m_scaleGes->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(sharedAs<CutoutPreviewController>()));
    }
    return *m_scaleGes;
}

ui::RotationGestureRecognizer& CutoutPreviewController::rotateGes() {
    if (!m_rotateGes) {
        std::weak_ptr<CutoutPreviewController> weak = sharedAs<CutoutPreviewController>();
        m_rotateGes = ui::make<ui::RotationGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock())
                self->rotateAction();
        });
        m_rotateGes->setDelegate(
            std::weak_ptr<ui::GestureRecognizerDelegate>(sharedAs<CutoutPreviewController>()));
    }
    return *m_rotateGes;
}

void CutoutPreviewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    auto& root = *view();
    // On the root view, so the gestures work anywhere on the screen.
    root.addGestureRecognizer(tapGes().sharedAs<ui::GestureRecognizer>());
    root.addGestureRecognizer(moveGes().sharedAs<ui::GestureRecognizer>());
    root.addGestureRecognizer(scaleGes().sharedAs<ui::GestureRecognizer>());
    root.addGestureRecognizer(rotateGes().sharedAs<ui::GestureRecognizer>());
    root.setBackgroundColor(foundation::ColorUtilities::black1());
    root.addSubview(imageView().sharedAs<ui::View>());
    root.addSubview(backButton().sharedAs<ui::View>());
}

// The image returns to its plain position before close runs and the screen is dismissed.
void CutoutPreviewController::backAction() {
    m_moveTrans = m_scaleTrans = m_rotateTrans = gfx::AffineTransform::identity();
    applyTransform();
    if (close)
        close();
    dismiss(true);
}

void CutoutPreviewController::tapAction() {
    m_moveTrans = m_scaleTrans = m_rotateTrans = gfx::AffineTransform::identity();
    applyTransform();
}

// In scale-only mode drags and rotations are ignored, while pinching still works.
void CutoutPreviewController::moveAction() {
    if (m_onlyScale)
        return;
    auto& pan = moveGes();
    const gfx::Point translation = pan.translation(view().get());
    m_moveTrans = m_moveTrans.translatedBy(translation.x, translation.y);
    applyTransform();
    // The translation counts from the start of the pan, so it is set back after being added.
    // Otherwise reports of 10 and then 25 points would move the image by 35.
    pan.setTranslation({0, 0}, view().get());
}

void CutoutPreviewController::pinchAction() {
    auto& pinch = scaleGes();
    m_scaleTrans = m_scaleTrans.scaledBy(pinch.scale(), pinch.scale());
    applyTransform();
    // Back to 1 for the same reason: scales of 1.5 and then 2 would otherwise multiply to 3.
    pinch.setScale(1);
    // During the pinch the scale may pass the limits; it is brought back only when the fingers let
    // go.
    if (!hasFinished(pinch))
        return;
    // For an even scale this is the zoom factor itself, which the limits are compared with.
    const double factor = std::sqrt(m_scaleTrans.a * m_scaleTrans.a + m_scaleTrans.c * m_scaleTrans.c);
    if (factor < minimumScale)
        m_scaleTrans = gfx::AffineTransform::scale(minimumScale, minimumScale);
    else if (factor > maximumScale)
        m_scaleTrans = gfx::AffineTransform::scale(maximumScale, maximumScale);
    std::weak_ptr<CutoutPreviewController> weak = sharedAs<CutoutPreviewController>();
    // The view still shows the unlimited scale, so applying the corrected one inside the animation
    // makes it glide back. Within the limits nothing changes.
    ui::View::animate(settleDuration, [weak] {
        if (auto self = weak.lock())
            self->applyTransform();
    });
}

void CutoutPreviewController::rotateAction() {
    if (m_onlyScale)
        return;
    auto& rotation = rotateGes();
    m_rotateTrans = m_rotateTrans.rotatedBy(rotation.rotation());
    applyTransform();
    rotation.setRotation(0);
}

// Dragging, pinching and rotating may run together in any pairing. A double tap does not combine
// with them.
bool CutoutPreviewController::gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                                             ui::GestureRecognizer& second) {
    if (&first == m_tapGes.get() && &second == m_tapGes.get())
        return true;
    return isCombinable(first) && isCombinable(second);
}

// Compares with the stored pointers instead of the accessors, which would create a recognizer that
// does not exist yet.
bool CutoutPreviewController::isCombinable(const ui::GestureRecognizer& recognizer) const {
    return &recognizer == m_moveGes.get() || &recognizer == m_scaleGes.get() ||
           &recognizer == m_rotateGes.get();
}

// The move comes last, so it is neither scaled nor rotated and the image follows the finger. A
// drag of 10 points at zoom 3 moves it by 10 points; with the move first it would be 30.
gfx::AffineTransform CutoutPreviewController::composedTransform() const {
    return m_scaleTrans.concatenating(m_rotateTrans).concatenating(m_moveTrans);
}

void CutoutPreviewController::applyTransform() {
    imageView().setTransform(composedTransform());
}

} // namespace cutout
