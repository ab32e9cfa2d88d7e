#pragma once

#include <foundation/BaseController.h>

#include <ui/GestureRecognizerDelegate.h>

#include <gfx/AffineTransform.h>

#include <functional>
#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class TapGestureRecognizer;
} // namespace ui
namespace foundation {
class BaseButton;
}

namespace cutout {

// One image alone on a dark screen, to inspect it closely: it moves with one or two fingers, pinches to a
// scale that springs back into 0.5...10, turns, comes back with a double tap and closes with the back
// button. Callers set contentInsert, onlyScale and close before image, then present it full screen.
// Main thread only.
class CutoutPreviewController : public foundation::BaseController, public ui::GestureRecognizerDelegate {
public:
    using foundation::BaseController::BaseController;

    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 10;
    static constexpr double settleDuration = 0.2;

    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    // Shows the image with its own aspect ratio between the side margins, centred vertically on the
    // screen. Null changes nothing.
    void setImage(std::shared_ptr<gfx::Image> image);
    // When true, only pinching works.
    bool onlyScale() const { return m_onlyScale; }
    void setOnlyScale(bool onlyScale) { m_onlyScale = onlyScale; }
    // The margin between the image and the screen's sides; set it before the image.
    double contentInsert() const { return m_contentInsert; }
    void setContentInsert(double inset) { m_contentInsert = inset; }
    // Called when the back button closes the screen.
    std::function<void()> close;

    const gfx::AffineTransform& moveTrans() const { return m_moveTrans; }
    const gfx::AffineTransform& scaleTrans() const { return m_scaleTrans; }
    const gfx::AffineTransform& rotateTrans() const { return m_rotateTrans; }

    foundation::BaseButton& backButton();
    ui::ImageView& imageView();
    ui::PanGestureRecognizer& moveGes();
    ui::TapGestureRecognizer& tapGes();
    ui::PinchGestureRecognizer& scaleGes();
    ui::RotationGestureRecognizer& rotateGes();

    void backAction();
    void tapAction();
    void moveAction();
    void pinchAction();
    void rotateAction();

    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                        ui::GestureRecognizer& second) override;

protected:
    void viewDidLoad() override;

private:
    // Scale, then rotation, then translation.
    gfx::AffineTransform composedTransform() const;
    void applyTransform();
    bool isCombinable(const ui::GestureRecognizer& recognizer) const;

    std::shared_ptr<gfx::Image> m_image;
    bool m_onlyScale{false};
    double m_contentInsert{66};
    gfx::AffineTransform m_moveTrans;
    gfx::AffineTransform m_scaleTrans;
    gfx::AffineTransform m_rotateTrans;
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::PanGestureRecognizer> m_moveGes;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapGes;
    std::shared_ptr<ui::PinchGestureRecognizer> m_scaleGes;
    std::shared_ptr<ui::RotationGestureRecognizer> m_rotateGes;
};

} // namespace cutout
