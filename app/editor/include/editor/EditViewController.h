#pragma once

#include <editor/ActionViewOptions.h>
#include <editor/EditDocument.h>
#include <editor/EditOperationViewDelegate.h>
#include <editor/EditRecordType.h>
#include <editor/EditSortViewDelegate.h>
#include <editor/EditorInput.h>

#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <foundation/BaseController.h>
#include <foundation/OperationEntry.h>
#include <foundation/UnsavedWorkHolder.h>

#include <gfx/Color.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>
#include <ui/IndexPath.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace materials {
class TemplateDownloadView;
}
namespace panels {
class EditBackgroundView;
class EditBarView;
} // namespace panels
namespace ui {
class Button;
class Constraint;
class GradientLayer;
class Label;
class PanGestureRecognizer;
} // namespace ui

namespace editor {

class BackgroundSheet;
class CanvasAspectPanel;
class ColorPicking;
class EditCanvas;
class EditOperationView;
class EditRenderView;
class EditToolBars;
class EditViewControllerWiring;
class LayerActions;
class LayerOrder;
class LayerSheets;
class NewLayers;
class SaveFlow;
class TemplateDownloadFlow;

// The editor screen: opened with a cut-out (or a template), it shows the canvas (background view and one
// layer view per layer, bottom first), keeps the document and its undo history, and wires the components that
// work on them: the canvas's views, the selection frame's layer actions, new layers, the layer order and
// its list, the tool bars, the layer sheets, the background sheet, colour picking, the canvas aspect panel,
// the template's downloads and the save. Its views come from the interface "EditViewController". Main thread.
class EditViewController : public foundation::BaseController, public foundation::UnsavedWorkHolder {
public:
    EditViewController();
    ~EditViewController() override;

    // Set by the creator before the view loads.
    std::optional<foundation::OperationEntry> from;
    // What the editor opens with.
    EditorInput defaultData;
    bool shouldShowAd{false};

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Button> previewThumbnailButton;
    std::shared_ptr<ui::View> topBar;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Button> resolutionMenuView;
    std::shared_ptr<ui::Button> saveButton;
    std::shared_ptr<ui::Button> redoButton;
    std::shared_ptr<ui::Button> undoButton;
    std::shared_ptr<ui::Label> undoStepLabel;
    std::shared_ptr<ui::Label> redoStepLabel;
    std::shared_ptr<ui::View> mainContentView;
    std::shared_ptr<panels::EditBackgroundView> backgroundView;
    std::shared_ptr<ui::View> centerView;
    // The selection frame over the canvas.
    std::shared_ptr<EditOperationView> editOperationView;
    std::shared_ptr<ui::View> modelReplaceButtonView;
    // The template cover with its download progress.
    std::shared_ptr<materials::TemplateDownloadView> downloadProgress;
    std::shared_ptr<ui::View> bottomView;
    // The main tool bar; its last item is the add-photo tool.
    std::shared_ptr<panels::EditBarView> editBarView;
    std::shared_ptr<ui::Button> downloadCancelButton;
    std::shared_ptr<ui::View> cancelButtonContainer;
    std::shared_ptr<ui::View> bottomInsertView;
    std::shared_ptr<ui::View> adBannerView;
    std::shared_ptr<ui::Constraint> topBarTopConstraint;
    // Canvas width = multiplier × canvas height.
    std::shared_ptr<ui::Constraint> centerViewAspect;
    std::shared_ptr<ui::Constraint> bottomViewHeight;
    // The bottom area's offset above the screen's bottom edge (the banner's height).
    std::shared_ptr<ui::Constraint> bottomConstraint;
    // The canvas's eyedropper pan; enabled only while colours are picked, so that it never competes
    // with the selection frame's gestures.
    std::shared_ptr<ui::PanGestureRecognizer> pickerPanGestureRecognizer;

    EditDocument& document() { return m_document; }
    EditModel& editModel() { return m_document.model(); }
    const EditModel& editModel() const { return m_document.model(); }
    EditHistory& history() { return m_document.history(); }
    // The screen's backdrop, made on first use.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    // The canvas's layer views, bottom first.
    std::vector<std::shared_ptr<EditRenderView>> renderViews() const;

    // The components of the screen, each alive as long as the screen.
    EditCanvas& canvas() { return *m_canvas; }
    LayerActions& layerActions() { return *m_layerActions; }
    NewLayers& newLayers() { return *m_newLayers; }
    LayerOrder& layerOrder() { return *m_layerOrder; }
    EditToolBars& toolBars() { return *m_toolBars; }
    LayerSheets& layerSheets() { return *m_layerSheets; }
    BackgroundSheet& backgroundSheet() { return *m_backgroundSheet; }
    ColorPicking& colorPicking() { return *m_colorPicking; }
    CanvasAspectPanel& aspectPanel() { return *m_aspectPanel; }
    TemplateDownloadFlow& templateFlow() { return *m_templateFlow; }
    SaveFlow& saveFlow() { return *m_saveFlow; }

    // Set-up, run once from viewDidLoad: styles, resolution and the first document.
    void setupUI();

    // One undo step unless the document is unchanged or a panel is open (for most kinds).
    void record(EditRecordType type, const EditHistory::IDs& ids = std::nullopt);
    // The actions of the top bar's undo and redo buttons.
    void undo();
    void redo();
    // The undo and redo buttons follow the history.
    void updateUndoButtons();

    // Closing the app's window: the document is unsaved until the save page has it, and again after any
    // further step or while a panel is open; the confirmation is the close button's.
    bool hasUnsavedWork() const override;
    std::shared_ptr<ui::AlertController> discardConfirmation(std::function<void()> discard) override;
    // The close button: asks, then dismisses.
    void dismissVC();

    // Panel mode: a panel calls enterPanelMode() when it opens and exitPanelMode() when it closes.
    void enterPanelMode();
    void exitPanelMode();
    bool isPanelOpen() const;
    void updateBannerLayout();
    // The appearance setting in force.
    void logAppearanceEvent();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    void loadCutoutDocument(const cutout::CutoutStyleModel& model);
    // Puts the queued first document on the canvas and records the first step.
    void applyInitialDocument();

private:
    EditDocument m_document;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    // What the components are given of the screen and of each other; made before them.
    std::unique_ptr<EditViewControllerWiring> m_wiring;
    std::unique_ptr<EditCanvas> m_canvas;
    std::shared_ptr<LayerActions> m_layerActions;
    std::unique_ptr<NewLayers> m_newLayers;
    std::shared_ptr<LayerOrder> m_layerOrder;
    std::unique_ptr<EditToolBars> m_toolBars;
    std::unique_ptr<LayerSheets> m_layerSheets;
    std::unique_ptr<BackgroundSheet> m_backgroundSheet;
    std::unique_ptr<ColorPicking> m_colorPicking;
    std::unique_ptr<CanvasAspectPanel> m_aspectPanel;
    std::shared_ptr<TemplateDownloadFlow> m_templateFlow;
    std::unique_ptr<SaveFlow> m_saveFlow;
};

} // namespace editor
