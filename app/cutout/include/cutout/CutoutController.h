#pragma once

#include <cutout/CutoutMenuType.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/CutoutViews.h>
#include <cutout/MaskCanvas.h>

#include <foundation/BaseController.h>
#include <foundation/UnsavedWorkHolder.h>

#include <core/DispatchQueue.h>
#include <core/UserDefaults.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}
namespace ui {
class View;
}

namespace cutout {

class AICutout;
class BrushControls;
class BrushSettings;
class CanvasGestures;
class CutoutGuides;
class SideActions;
class SmoothMode;
class Tool;
class ToolScreen;

// The full-screen editor of one photo's cut-out mask. It shows the photo through the mask over a
// checkerboard, lets the user pick a tool in the strip at the bottom, keeps every finished change of the
// mask as an undo step, and on save hands the mask and the trimmed cut-out back to the caller; discarding
// leaves the caller's model alone. The screen's parts each hold one concern: the views (CutoutViews), the
// mask with its strokes and steps (MaskCanvas), the canvas gestures, the brush settings and cursors, one
// Tool per one-finger tool, smoothing, the automatic masks, the guides and the side buttons; the controller
// owns them and wires the screen to the chosen tool. Main thread only (the save renders on its own queue).
class CutoutController : public foundation::BaseController, public foundation::UnsavedWorkHolder {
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
    static constexpr double menuHeight = CutoutViews::menuHeight;
    static constexpr double stripHeight = CutoutViews::stripHeight;
    static constexpr double adsHeight = CutoutViews::adsHeight;

    // Settings and first-use flags live in `defaults`, which must outlive the screen.
    explicit CutoutController(core::UserDefaults& defaults = core::UserDefaults::standard());
    ~CutoutController() override;

    // Makes a screen for `model`, wraps it as the root of a navigation controller with a hidden bar and
    // presents that full screen from `presenting`, animated. Returns the screen.
    static std::shared_ptr<CutoutController>
    present(ui::ViewController& presenting, CutoutStyleModel model, DoneHandle doneHandle,
            core::UserDefaults& defaults = core::UserDefaults::standard());

    // Setting a model rebuilds the mask and the undo history from it, unless a hand-off has begun.
    const std::optional<CutoutStyleModel>& data() const { return m_data; }
    void setData(std::optional<CutoutStyleModel> data);
    void setDoneHandle(DoneHandle handle) { m_doneHandle = std::move(handle); }
    const std::shared_ptr<gfx::Image>& originalImage() const { return m_originalImage; }
    bool isRefreshData() const { return m_isRefreshData; }
    // "com.Corvane.cutout", which renders the result of a save.
    const core::DispatchQueue& doneQueue() const { return m_doneQueue; }
    // Takes the shape screen's result: applies it to the data and calls the done handler.
    void shapeDone(const CutoutShapeStyleModel& model);

    // ---- The screen's parts -------------------------------------------------------------------------
    CutoutViews& views() { return *m_views; }
    MaskCanvas& canvas() { return m_canvas; }
    CanvasGestures& gestures() { return *m_gestures; }
    BrushSettings& brushSettings() { return *m_settings; }
    ToolScreen& toolScreen() { return *m_toolScreen; }
    // The one-finger tool of a strip entry; null for entries that take no strokes.
    Tool* tool(CutoutMenuType type);
    SmoothMode& smooth() { return *m_smooth; }
    AICutout& aiCutout() { return *m_aiCutout; }
    CutoutGuides& guides() { return *m_guides; }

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
    // Routes the one-finger pan to the chosen tool; a second finger ends the stroke.
    void panAction();
    // The buttons, brush menu and cursors of `type`.
    void updateToolButtons(CutoutMenuType type);
    // Fits the canvas to the photo inside the bitmap view and places the canvas views and brush menus.
    void layoutCanvas();
    // Pushes the shape screen over this one, animated, starting from the photo and the last shape result.
    void openShapeCutout();

protected:
    void initialize() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void refresh();

    core::UserDefaults* m_defaults;
    std::optional<CutoutStyleModel> m_data;
    std::shared_ptr<gfx::Image> m_originalImage;
    bool m_isRefreshData{false};
    DoneHandle m_doneHandle;
    core::DispatchQueue m_doneQueue{"com.Corvane.cutout"};
    std::shared_ptr<ui::View> m_loadingView;

    MaskCanvas m_canvas;
    std::unique_ptr<BrushSettings> m_settings;
    std::unique_ptr<CutoutViews> m_views;
    std::shared_ptr<CanvasGestures> m_gestures;
    std::unique_ptr<BrushControls> m_brushControls;
    std::unique_ptr<ToolScreen> m_toolScreen;
    // By strip entry: eraser, repair, lasso, magic, auto.
    std::array<std::shared_ptr<Tool>, 5> m_tools;
    std::unique_ptr<SmoothMode> m_smooth;
    std::shared_ptr<AICutout> m_aiCutout;
    std::shared_ptr<CutoutGuides> m_guides;
    std::shared_ptr<SideActions> m_sideActions;
};

} // namespace cutout
