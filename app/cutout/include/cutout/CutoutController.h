#pragma once

#include <cutout/CutoutMenuType.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/EraserModel.h>

#include <foundation/BaseController.h>
#include <foundation/KOServicesError.h>
#include <foundation/UnsavedWorkHolder.h>

#include <ui/GestureRecognizerDelegate.h>

#include <core/DispatchQueue.h>

#include <gfx/AffineTransform.h>
#include <gfx/Path.h>
#include <gfx/Point.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace core {
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace ui {
class GradientLayer;
class ImageView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
class ShapeLayer;
class TapGestureRecognizer;
} // namespace ui
namespace foundation {
class BaseButton;
class BaseLabel;
class BubbleMessageView;
} // namespace foundation
namespace help {
class AiLoadingAnimationView;
}

namespace cutout {

class CoreMLManager;
class CutoutMenuView;
class EraserMenuView;
class EraserUtil;
class GestureTouchView;
class MagicHandler;
class MagicMenuView;
class MangifyView;
class ReferenceLineView;
class ServerCutout;
class SmoothMenu;
class StepHistory;

// The full-screen editor of one photo's cut-out mask. It shows the photo through the mask bitmap over a
// checkerboard, lets the user pick a tool in the strip at the bottom, keeps every finished change of the
// mask as an undo step, and on save hands the mask and the trimmed cut-out back to the caller; discarding
// leaves the caller's model alone. Main thread only (the save renders on its own queue).
class CutoutController : public foundation::BaseController,
                         public ui::GestureRecognizerDelegate,
                         public foundation::UnsavedWorkHolder {
public:
    // Called on the main queue with the screen and the finished model; the caller closes the screen.
    using DoneHandle = std::function<void(CutoutController&, const CutoutStyleModel&)>;

    static constexpr const char* offsetKey = "kCutoutOffsetKey";
    static constexpr const char* strokeKey = "kCutoutStrokeKey";
    static constexpr const char* degreeKey = "kCutoutDegreeKey";
    static constexpr const char* magicKey = "kCutoutMagicKey";
    static constexpr const char* magicOffsetKey = "kCutoutMagicOffsetKey";
    static constexpr const char* autoThresholdKey = "kCutoutAutoThresholdKey";
    static constexpr const char* autoThresholdOffsetKey = "kCutoutAutoThresholdOffsetKey";
    static constexpr const char* kHasShowPreciseAIMessage = "kHasShowPreciseAIMessage";
    // The kind of the last automatic cutout started: 1 the server's, 0 (or absent) the device's.
    static constexpr const char* kAICoutOutType = "kAICoutOutType";
    // One-time guides.
    static constexpr const char* kHasShowCutoutGuide1 = "kHasShowCutoutGuide1";
    static constexpr const char* kHasShowCutoutGuide2 = "kHasShowCutoutGuide2";
    static constexpr const char* kHasShowCutoutGuide3 = "kHasShowCutoutGuide3";
    static constexpr const char* kHasShowCutoutGuideMagic = "kHasShowCutoutGuideMagic";
    static constexpr const char* kHasShowCutoutGuideAuto = "kHasShowCutoutGuideAuto";
    static constexpr const char* kHasShowCutoutGuideEraser = "kHasShowCutoutGuideEraser";
    static constexpr const char* kHasShowCutoutGuideRepair = "kHasShowCutoutGuideRepair";
    static constexpr const char* kHasShowMagicHelpAnimation = "kHasShowMagicHelpAnimation";
    static constexpr const char* kHasShowAutoHelpAnimation = "kHasShowAutoHelpAnimation";

    // Height of a brush menu, which covers the bottom of the canvas.
    static constexpr double menuHeight = 90;
    static constexpr double stripHeight = 64;
    static constexpr double adsHeight = 50;

    // Settings and first-use flags live in `defaults`, which must outlive the screen.
    explicit CutoutController(core::UserDefaults& defaults);
    CutoutController();
    ~CutoutController() override;

    // Makes a screen for `model`, wraps it as the root of a navigation controller with a hidden bar and
    // presents that full screen from `presenting`, animated. Returns the screen.
    static std::shared_ptr<CutoutController> present(ui::ViewController& presenting, CutoutStyleModel model,
                                                     DoneHandle doneHandle);
    static std::shared_ptr<CutoutController> present(ui::ViewController& presenting, CutoutStyleModel model,
                                                     DoneHandle doneHandle, core::UserDefaults& defaults);

    // Setting a model rebuilds the mask and the undo history from it, unless a hand-off has begun.
    const std::optional<CutoutStyleModel>& data() const { return m_data; }
    void setData(std::optional<CutoutStyleModel> data);
    void setDoneHandle(DoneHandle handle) { m_doneHandle = std::move(handle); }

    // ---- State ------------------------------------------------------------------------------------
    const std::shared_ptr<gfx::Image>& originalImage() const { return m_originalImage; }
    bool isRefreshData() const { return m_isRefreshData; }
    // Takes the shape screen's result: applies it to the data and calls the done handler.
    void shapeDone(const CutoutShapeStyleModel& model);
    // None when the model had no usable photo.
    EraserUtil* eraserUtil() const { return m_eraserUtil.get(); }
    const EraserModel& eraserModel() const { return m_eraserModel; }
    StepHistory& stepHistory() const { return *m_stepHistory; }
    std::shared_ptr<gfx::Image> initMaskImage() const;
    const core::DispatchQueue& doneQueue() const { return m_doneQueue; }
    core::UserDefaults& defaults() const { return *m_defaults; }
    bool lockBGType() const { return m_lockBGType; }

    const gfx::AffineTransform& moveTrans() const { return m_moveTrans; }
    const gfx::AffineTransform& scaleTrans() const { return m_scaleTrans; }
    const gfx::AffineTransform& rotateTrans() const { return m_rotateTrans; }

    double offsetSize() const { return m_offsetSize; }
    double strokeSize() const { return m_strokeSize; }
    double degreeSize() const { return m_degreeSize; }
    double magicSize() const { return m_magicSize; }
    double autoSize() const { return m_autoSize; }
    int autoThreshold() const { return m_autoThreshold; }

    // Screen edges whose system gestures wait for the screen's own: the left and right, where strokes
    // often start. The desktop host has no edge gestures, so nothing reads it there.
    struct ScreenEdges {
        bool top{false};
        bool left{false};
        bool bottom{false};
        bool right{false};
    };
    ScreenEdges preferredScreenEdgesDeferringSystemGestures() const { return {false, true, false, true}; }

    // Closing the app's window: the mask was changed after its first cut-out; the confirmation is the back
    // button's.
    bool hasUnsavedWork() const override;
    std::shared_ptr<ui::AlertController> discardConfirmation(std::function<void()> discard) override;

    // ---- Actions ----------------------------------------------------------------------------------
    void backAction();
    void discard();
    void saveAction();
    void undoAction();
    void redoAction();
    // Chooses a tool: marks the precise hint as seen, tracks the choice, shows the tool's buttons, menu
    // and cursors, and starts what the tool does at once.
    void menuSelect(CutoutMenuType type);

    // ---- Strokes (one finger) ----------------------------------------------------------------------
    // Routes the one-finger pan to the chosen tool.
    void panAction();
    void eraserStroke(ui::PanGestureRecognizer& pan);
    void repairStroke(ui::PanGestureRecognizer& pan);
    void lassoStroke(ui::PanGestureRecognizer& pan);
    void magicStroke(ui::PanGestureRecognizer& pan);
    void autoFill(ui::PanGestureRecognizer& pan);
    // The canvas scale the brushes keep their on-screen size against, whatever the rotation.
    double canvasZoom() const;
    const gfx::Path& lassoPath() const { return m_lassoPath; }
    // The magic brush's region radius in photo pixels: half its on-screen diameter, whatever the zoom;
    // 0 before the canvas has a width.
    int magicRadius();
    // The magic finder of the current stroke (built on the main queue after the stroke began).
    const MagicHandler* magicMaskBuilder() const { return m_magicMaskBuilder.get(); }

    // ---- Canvas gestures (two fingers) ------------------------------------------------------------
    void moveAction();
    void pinchAction();
    void rotateAction();
    void doubleAction();
    // The tool pan with itself; moving, zooming and turning with one another; nothing else.
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& first,
                                                        ui::GestureRecognizer& second) override;
    ui::PanGestureRecognizer& panGes();
    ui::PanGestureRecognizer& moveGes();
    ui::TapGestureRecognizer& doubleGes();
    ui::PinchGestureRecognizer& scaleGes();
    ui::RotationGestureRecognizer& rotateGes();

    // ---- Automatic cutout -------------------------------------------------------------------------
    // The segmentation holder of every screen made from now on (none: a CoreMLManager over the app's
    // segmentation). Tests install fakes. Main thread.
    using CoreMLManagerFactory = std::function<std::shared_ptr<CoreMLManager>()>;
    static void setCoreMLManagerFactory(CoreMLManagerFactory factory);

    // The server cutout when it was used last and the network is reachable, else the device's.
    void startAICutout();
    void quickAICutout();
    void preciseAICutout();
    // Draws the device's mask (none: the bitmap keeps what it has), runs the first guide, saves a step.
    void applyQuickAIMask(std::shared_ptr<gfx::Image> mask);
    // Draws the part of a 512 × 512 server mask that the photo of `aspect` (width ÷ height) covered.
    void applyPreciseAIMask(const std::shared_ptr<gfx::Image>& result, double aspect);
    void showPreciseFailure(std::optional<foundation::KOServicesError> error);
    // Back to the tool chosen before the server cutout, and to the current step's mask. When there was
    // none (the screen opened with the server cutout), the AI tool is chosen and the device's cutout runs
    // instead, leaving the remembered kind as it is.
    void restorePreviousTool();
    void showPreciseAIMessage();
    // Cached automatic masks, none until each kind first succeeded on this screen.
    const std::shared_ptr<gfx::Image>& quickAIImage() const { return m_quickAIImage; }
    const std::shared_ptr<gfx::Image>& preciseAIImage() const { return m_preciseAIImage; }
    CoreMLManager& coreMLManager();
    // None when no server client is installed.
    ServerCutout* preciseCutout();
    // The veil over the canvas while a request runs or its end plays; null otherwise.
    help::AiLoadingAnimationView* aiLoadingView() const { return m_aiLoadingView.lock().get(); }
    foundation::BubbleMessageView* preciseAIMessageView() const { return m_preciseAIMessageView.get(); }

    // ---- Smoothing and side actions ---------------------------------------------------------------
    void enterSmooth();
    void commitSmooth();
    // Erodes the snapshot taken on entering by `level` (0 to 5) pixels.
    void applySmooth(int level);
    const std::shared_ptr<gfx::Image>& maskForSmooth() const { return m_maskForSmooth; }
    void bgAction(foundation::BaseButton& button);
    void previewAction();
    void uploadAction();
    // The eraser menu's right-column title was tapped while the column shows the size (`isSize`) or
    // the softness: offers the other kind, or hides the offer again.
    void toggleSizeTypeButton(bool isSize);
    void changeSizeType();

    // ---- Guides and help --------------------------------------------------------------------------
    void showFirstGuide();
    void showToolGuide(CutoutMenuType type);
    // Mirrors the help button four times to draw the eye; a request during a flip is dropped.
    void flipHelpButton();
    bool helpAniIng() const { return m_helpAniIng; }
    void helpAction();
    // Hands the photo to the user's mail program, addressed to support; an alert when none can send.
    void sendPhotoByMail(const std::shared_ptr<gfx::Image>& image);

    // ---- Layout -----------------------------------------------------------------------------------
    // Fits the canvas to the photo inside the bitmap view and places the canvas views and brush menus.
    void layoutCanvas();
    void layoutBottomBars();
    void updateToolButtons(CutoutMenuType type);
    void updateToolMenus(CutoutMenuType type);
    void layoutUploadButton(CutoutMenuType type);

    // ---- Brush settings and cursors ----------------------------------------------------------------
    void registerBrushDefaults();
    // `point` is in the bitmap view.
    void moveTouchCursors(gfx::Point point);
    void updateCursorStyle(CutoutMenuType type);
    void eraserSizeChanged(int value, bool refreshOnly);
    void magicSizeChanged(int value, bool refreshOnly);
    void setupAutoCursor();
    void offsetChanged(int value);
    void resetCursorPosition();

    // ---- Undo steps -------------------------------------------------------------------------------
    void saveStep(std::shared_ptr<gfx::Image> image);
    // Shows the active step's mask again.
    void reloadActiveStep();
    void updateStepButtons();

    // ---- Views (made on first use) ----------------------------------------------------------------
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

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void refresh();
    void setupUI();
    // Empties the undo-step folder; a failure is logged and the screen goes on.
    void setupPath();
    void trackToolChoice(CutoutMenuType type);
    void removePreciseHint();
    // Shows a step's mask in the mask view and draws it into the bitmap.
    void showMask(const std::shared_ptr<gfx::Image>& image);
    void applyStyleColors();
    bool isDarkStyle() const;
    CutoutMenuType selectedTool();
    // The cursor colours of a brush tool, resolved for the current style.
    void applyCursorColors(CutoutMenuType type);

    void brushStroke(ui::PanGestureRecognizer& pan, bool repair);
    // Where the stroke's finger is, in the canvas.
    gfx::Point panLocation(ui::PanGestureRecognizer& pan);
    // The loupe over the screen, showing `renderView`.
    void showLoupe(const std::shared_ptr<ui::View>& renderView);
    void feedLoupe(gfx::Point point, double zoom);
    // In the top corner away from the finger (a point of the canvas).
    void placeLoupe(gfx::Point fingerInCanvas);
    gfx::AffineTransform canvasToBitmap();
    void makeMagicHandler(const std::shared_ptr<gfx::Image>& photo, const std::shared_ptr<gfx::Image>& mask);
    // A working point of the bitmap view in the photo's pixels; none without a photo or canvas.
    std::optional<gfx::Point> photoPoint(gfx::Point workingOnBitmapView);
    // Removes the region's transparent pixels from the mask.
    void applyRegionImage(const gfx::Image& region);
    void applyCanvasTransform();

    // Pushes the shape screen over this one, animated, starting from the photo and the last shape result.
    void openShapeCutout();
    // Opens the shape screen at once (no animation) for a model that carries a shape result.
    void reopenShapeCutout();
    // Pushes a shape screen for `model` (none: an empty screen); its result comes back through shapeDone.
    void pushShapeCutout(std::optional<CutoutShapeStyleModel> model, bool animated);

    // The loading veil over the canvas, with the save, undo and redo buttons and the strip disabled.
    void enterAILoading();
    void leaveAILoading();
    void removeAILoadingView();
    // The tint of the canvas while the end animation plays, then the veil runs its end and goes.
    void finishAILoading();
    std::shared_ptr<gfx::Image> smoothSourceImage();
    void setUndoControlsHidden(bool hidden);
    void layoutSizeTypeButton(const std::string& title, const char* image, double titleX, double imageX,
                              double rightPadding, double y);
    // Presents a tool's tips overlay once per installation; false when its key was already set.
    bool showTipsOverlay(const char* onceKey, std::shared_ptr<ui::ViewController> overlay);
    void finishToolGuide(const char* flagKey);
    void runHelpFlip(int remaining);
    void showPreciseHints();
    // The device's cutout without changing the remembered kind.
    void runQuickAICutout();
    void fallBackToDeviceCutout();

    core::UserDefaults* m_defaults;
    std::optional<CutoutStyleModel> m_data;
    std::shared_ptr<gfx::Image> m_originalImage;
    bool m_isRefreshData{false};
    DoneHandle m_doneHandle;
    std::unique_ptr<EraserUtil> m_eraserUtil;
    EraserModel m_eraserModel;
    std::unique_ptr<StepHistory> m_stepHistory;
    std::optional<gfx::Point> m_previousPoint;
    std::optional<gfx::Point> m_lastPanLocation;
    gfx::Path m_lassoPath;
    gfx::AffineTransform m_moveTrans;
    gfx::AffineTransform m_scaleTrans{gfx::AffineTransform::scale(0.9, 0.9)};
    gfx::AffineTransform m_rotateTrans;
    double m_offsetSize{25};
    double m_strokeSize{25};
    double m_degreeSize{1};
    double m_magicSize{50};
    double m_autoSize{50};
    int m_autoThreshold{25};
    std::optional<std::vector<std::uint8_t>> m_preEditData;
    bool m_helpAniIng{false};
    core::DispatchQueue m_doneQueue{"com.Corvane.cutout"};
    bool m_lockBGType{false};
    std::unique_ptr<MagicHandler> m_magicMaskBuilder;
    bool m_shouldSaveStepForMagic{false};
    gfx::AffineTransform m_startRotate;
    std::shared_ptr<ui::PanGestureRecognizer> m_panGes;
    std::shared_ptr<ui::PanGestureRecognizer> m_moveGes;
    std::shared_ptr<ui::TapGestureRecognizer> m_doubleGes;
    std::shared_ptr<ui::PinchGestureRecognizer> m_scaleGes;
    std::shared_ptr<ui::RotationGestureRecognizer> m_rotateGes;
    std::shared_ptr<ui::View> m_loadingView;
    std::shared_ptr<gfx::Image> m_quickAIImage;
    std::shared_ptr<gfx::Image> m_preciseAIImage;
    std::shared_ptr<gfx::Image> m_maskForSmooth;
    std::shared_ptr<CoreMLManager> m_coreMLManager;
    std::shared_ptr<ServerCutout> m_preciseCutout;
    bool m_preciseCutoutMade{false};
    std::weak_ptr<help::AiLoadingAnimationView> m_aiLoadingView;
    std::shared_ptr<foundation::BubbleMessageView> m_preciseAIMessageView;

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
