#pragma once

#include <cutout/CutoutShapeStyleModel.h>
#include <cutout/SVGDocument.h>
#include <cutout/ShapeTransform.h>

#include <foundation/BaseController.h>

#include <ui/GestureRecognizerDelegate.h>

#include <core/DispatchQueue.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class GradientLayer;
class Label;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
} // namespace ui
namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation

namespace cutout {

class CutoutShapeView;
class GestureTouchView;
class ShapeMenuView;

// The shape tool's screen: a shape chosen from the catalogue lies over the photo, everything outside it
// veiled; it moves, pinches and turns freely, and confirming renders the photo cut to it (off the main
// thread) and hands the result to `doneHandle`. Pushed on the cutout screen's navigation stack. Main
// thread only.
class CutoutShapeController : public foundation::BaseController, public ui::GestureRecognizerDelegate {
public:
    using Result = std::function<void(const CutoutShapeStyleModel&)>;

    CutoutShapeController();

    const std::optional<CutoutShapeStyleModel>& data() const { return m_data; }
    // Takes the photo, restores the stored shape (when its file is there) and then the stored transform.
    // None changes nothing.
    void setData(std::optional<CutoutShapeStyleModel> data);
    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    // Called once, on the main queue, with the result of a confirm.
    Result doneHandle;

    const ShapeTransform& transform() const { return m_transform; }
    double adsHeight() const { return m_adsHeight; }

    // The handler of the menu's choice: a shape's document, or none for the no-shape button. The shape's
    // mask is drawn at the photo's size off the main queue and shows when it is there; a confirm made
    // meanwhile waits for it.
    void updateShapeMask(const std::optional<SVGDocument>& document);

    void moveAction();
    void pinchAction();
    void rotateAction();
    void closeAction();
    void ensureAction();
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                        ui::GestureRecognizer& second) override;

    ui::View& backgroundView();
    ui::View& bottomView();
    ui::View& barView();
    ui::View& bitmapView();
    CutoutShapeView& shapeView();
    GestureTouchView& gestureView();
    ShapeMenuView& menuView();
    foundation::BaseButton& closeButton();
    foundation::BaseButton& ensureButton();
    foundation::BaseLabel& titleLabel();
    ui::View& adsBannerView();
    ui::PanGestureRecognizer& moveGes();
    ui::PinchGestureRecognizer& scaleGes();
    ui::RotationGestureRecognizer& rotateGes();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    // Renders the result on m_doneQueue and hands it over; `loading` goes when it is done.
    void confirm(std::weak_ptr<ui::View> loading);
    // A confirm that waited for the chosen shape's document.
    void confirmIfAsked();
    void applyTransform();
    void applyGradientColors();
    bool isCombinable(const ui::GestureRecognizer& recognizer) const;

    // A mask being drawn on m_doneQueue; written and read there only.
    struct PendingMask {
        std::shared_ptr<gfx::Image> mask;
    };
    // A stored transform that the arrival of the menu's `choice` keeps.
    struct Restored {
        std::uint64_t choice;
        ShapeTransform transform;
    };

    std::optional<CutoutShapeStyleModel> m_data;
    std::shared_ptr<gfx::Image> m_image;
    ShapeTransform m_transform;
    std::optional<Restored> m_restored;
    // Counts the masks asked for; only the last one asked is shown.
    std::uint64_t m_masksAsked{0};
    std::shared_ptr<PendingMask> m_pendingMask;
    // The loading cover of a confirm made while the chosen shape was still being opened.
    std::optional<std::weak_ptr<ui::View>> m_confirmAfterChoice;
    std::shared_ptr<ui::View> m_adsBannerView;
    double m_adsHeight{0};
    core::DispatchQueue m_doneQueue{"com.Corvane.shape"};

    std::shared_ptr<ui::GradientLayer> m_bgLayer;
    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::View> m_bottomView;
    std::shared_ptr<ui::View> m_barView;
    std::shared_ptr<ui::View> m_bitmapView;
    std::shared_ptr<CutoutShapeView> m_shapeView;
    std::shared_ptr<GestureTouchView> m_gestureView;
    std::shared_ptr<ShapeMenuView> m_menuView;
    std::shared_ptr<foundation::BaseButton> m_closeButton;
    std::shared_ptr<foundation::BaseButton> m_ensureButton;
    std::shared_ptr<foundation::BaseLabel> m_titleLabel;
    std::shared_ptr<ui::PanGestureRecognizer> m_moveGes;
    std::shared_ptr<ui::PinchGestureRecognizer> m_scaleGes;
    std::shared_ptr<ui::RotationGestureRecognizer> m_rotateGes;
};

} // namespace cutout
