#pragma once

#include <cutout/CutoutMenuType.h>
#include <cutout/StepHistory.h>

#include <gfx/AffineTransform.h>

#include <functional>
#include <memory>
#include <string>

namespace core {
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace ui {
class GradientLayer;
class ImageView;
class ShapeLayer;
class View;
class ViewController;
} // namespace ui
namespace foundation {
class BaseButton;
class BaseLabel;
} // namespace foundation

namespace cutout {

class CutoutMenuView;
class EraserMenuView;
class GestureTouchView;
class MagicMenuView;
class MangifyView;
class ReferenceLineView;
class SmoothMenu;

// The cutout screen's views: each is made on first use, with its place, its look in the current interface
// style and the handler its control calls. The canvas views stack bottom-up as panel → zoom → content →
// preview → (backdrop photo, photo masked by the mask view → touch surface). Main thread only.
class CutoutViews {
public:
    // Height of a brush menu, which covers the bottom of the canvas, of the tool strip and of the banner.
    static constexpr double menuHeight = 90;
    static constexpr double stripHeight = 64;
    static constexpr double adsHeight = 50;

    // What the controls call. Each handler may be empty.
    struct Handlers {
        std::function<void()> back, undo, redo, help, save, bg, preview, upload, changeSizeType;
        std::function<void(CutoutMenuType)> select;
        std::function<void()> stripScrolled;
        std::function<void(int)> eraserSize, magicSize, autoThreshold, offset, smoothLevel;
        // The eraser menu's right-column title, tapped while the column shows the size (true) or softness.
        std::function<void(bool)> sizeTitleTapped;
        // The touch surface was made: its gesture recognisers go on it.
        std::function<void(GestureTouchView&)> gestureViewMade;
    };

    // `owner` is the screen the views belong to (its view, style and banner); it and `defaults` must
    // outlive the views.
    CutoutViews(ui::ViewController& owner, core::UserDefaults& defaults, Handlers handlers);
    ~CutoutViews();
    CutoutViews(const CutoutViews&) = delete;
    CutoutViews& operator=(const CutoutViews&) = delete;

    // ---- Screen-level layout ----------------------------------------------------------------------
    // Adds the views to the screen's view in their tree order.
    void addToScreen();
    // Fits the canvas to `photo` inside the bitmap view (nothing without a photo of some area), applies
    // `canvasTransform` to the content view and places the brush menus.
    void layoutCanvas(const gfx::Image* photo, const gfx::AffineTransform& canvasTransform);
    // The strip, the bottom bar, the canvas and the banner, which sits in front of everything.
    void layoutBottomBars(const gfx::Image* photo, const gfx::AffineTransform& canvasTransform);
    // The upload button sits above the brush menu when `tool` shows one, else above the strip.
    void layoutUploadButton(CutoutMenuType tool);
    // The help and size-type buttons, the brush menu, the backdrop photo and the upload button of `tool`.
    void showTool(CutoutMenuType tool);
    // The interface style changed: the backdrop (unless the user chose one), icons and layer colours.
    void styleChanged();
    bool isDarkStyle() const;

    // ---- Controls ---------------------------------------------------------------------------------
    // The backdrop button: switches between the light and dark checkerboard and keeps the choice.
    void bgAction();
    // Set once the user chose a backdrop: style changes then leave it alone.
    bool lockBGType() const { return m_lockBGType; }
    // The undo and redo buttons' tints and counts (the buttons stay enabled: the tint is the only sign).
    void showStepButtons(const StepHistory::Buttons& buttons);
    // Save, undo, redo and the strip take touches (false while an automatic mask is being made).
    void setEditingEnabled(bool enabled);
    void setUndoControlsHidden(bool hidden);
    // Offers the kind the eraser menu's column does not show (`isSize`: it shows the size), or hides the
    // offer again.
    void toggleSizeTypeButton(bool isSize);
    // The mask view shows `image`, without animation.
    void showMask(std::shared_ptr<gfx::Image> image);

    // ---- Views --------------------------------------------------------------------------------------
    ui::View& backgroundView();
    ui::GradientLayer& bgLayer();
    ui::View& navBar();
    foundation::BaseButton& backButton();
    foundation::BaseButton& undoButton();
    foundation::BaseButton& redoButton();
    foundation::BaseLabel& undoLabel();
    foundation::BaseLabel& redoLabel();
    foundation::BaseButton& helpButton();
    foundation::BaseButton& saveButton();
    ui::View& containerView();
    ui::View& bitmapView();
    GestureTouchView& panelView();
    GestureTouchView& zoomView();
    GestureTouchView& contentView();
    GestureTouchView& previewView();
    GestureTouchView& gestureView();
    GestureTouchView& bgView();
    GestureTouchView& imageView();
    ui::ImageView& maskView();
    ui::View& touchIndicatorView();
    ui::View& touchOffsetIndicatorView();
    ui::ShapeLayer& touchOffsetIndicatorLayer();
    ReferenceLineView& referenceLineView();
    ui::ShapeLayer& lassoLayer();
    MangifyView& mangifyView();
    CutoutMenuView& mainMenuView();
    ui::View& bottomView();
    EraserMenuView& eraserMenuView();
    MagicMenuView& magicMenu();
    MagicMenuView& autoMenu();
    SmoothMenu& smoothMenu();
    foundation::BaseButton& bgButton();
    foundation::BaseButton& previewButton();
    foundation::BaseButton& uploadButton();
    foundation::BaseButton& sizeTypeButton();
    ui::View& adsBannerView();

private:
    void applyStyleColors();
    void showToolMenu(CutoutMenuType tool);
    void layoutSizeTypeButton(const std::string& title, const char* image, double titleX, double imageX,
                              double rightPadding, double y);

    ui::ViewController* m_owner;
    core::UserDefaults* m_defaults;
    Handlers m_handlers;
    bool m_lockBGType{false};

    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::GradientLayer> m_bgLayer;
    std::shared_ptr<ui::View> m_navBar;
    std::shared_ptr<foundation::BaseButton> m_backButton;
    std::shared_ptr<foundation::BaseButton> m_undoButton;
    std::shared_ptr<foundation::BaseButton> m_redoButton;
    std::shared_ptr<foundation::BaseLabel> m_undoLabel;
    std::shared_ptr<foundation::BaseLabel> m_redoLabel;
    std::shared_ptr<foundation::BaseButton> m_helpButton;
    std::shared_ptr<foundation::BaseButton> m_saveButton;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<ui::View> m_bitmapView;
    std::shared_ptr<GestureTouchView> m_panelView;
    std::shared_ptr<GestureTouchView> m_zoomView;
    std::shared_ptr<GestureTouchView> m_contentView;
    std::shared_ptr<GestureTouchView> m_previewView;
    std::shared_ptr<GestureTouchView> m_gestureView;
    std::shared_ptr<GestureTouchView> m_bgView;
    std::shared_ptr<GestureTouchView> m_imageView;
    std::shared_ptr<ui::ImageView> m_maskView;
    std::shared_ptr<ui::View> m_touchIndicatorView;
    std::shared_ptr<ui::View> m_touchOffsetIndicatorView;
    std::shared_ptr<ui::ShapeLayer> m_touchOffsetIndicatorLayer;
    std::shared_ptr<ReferenceLineView> m_referenceLineView;
    std::shared_ptr<ui::ShapeLayer> m_lassoLayer;
    std::shared_ptr<MangifyView> m_mangifyView;
    std::shared_ptr<CutoutMenuView> m_mainMenuView;
    std::shared_ptr<ui::View> m_bottomView;
    std::shared_ptr<EraserMenuView> m_eraserMenuView;
    std::shared_ptr<MagicMenuView> m_magicMenu;
    std::shared_ptr<MagicMenuView> m_autoMenu;
    std::shared_ptr<SmoothMenu> m_smoothMenu;
    std::shared_ptr<foundation::BaseButton> m_bgButton;
    std::shared_ptr<foundation::BaseButton> m_previewButton;
    std::shared_ptr<foundation::BaseButton> m_uploadButton;
    std::shared_ptr<foundation::BaseButton> m_sizeTypeButton;
    std::shared_ptr<ui::View> m_adsBannerView;
};

} // namespace cutout
