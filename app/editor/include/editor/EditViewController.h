#pragma once

#include <editor/ActionViewOptions.h>
#include <editor/EditDocument.h>
#include <editor/EditOperationViewDelegate.h>
#include <editor/EditRecordType.h>
#include <editor/EditSortViewDelegate.h>
#include <editor/EditorInput.h>
#include <editor/LayerSheetHost.h>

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

namespace cutout {
struct CutoutStyleModel;
}
namespace foundation {
class ColorPickerIndicator;
}
namespace gfx {
class Image;
}
namespace help {
class BreatheAnimationView;
}
namespace materials {
class MaterialDownloading;
class TemplateDownloadView;
struct TemplateConfig;
struct TemplateListItemModel;
} // namespace materials
namespace panels {
class BackgroundSettingsView;
class DynamicEditBarView;
class EditBackgroundView;
class EditBarView;
class BorderSettingView;
class FilterSettingView;
class ColorPickerUserProtocol;
class LayerSettingPanel;
class OpacitySettingView;
class ShadowSettingView;
struct ColorModel;
struct EditBarItem;
} // namespace panels
namespace text {
struct TextModel;
}
namespace ui {
class Button;
class Constraint;
class GradientLayer;
class Label;
class PanGestureRecognizer;
} // namespace ui

namespace editor {

class AspectSettingsView;
class CutoutImageRenderView;
class EditOperationView;
class EditRenderView;
class EditSortView;
class StickerRenderView;
class TextRenderView;

// The editor screen: opened with a cut-out (or a template), it shows the canvas (background view and one
// layer view per layer, bottom first), keeps the document and its undo history, hosts the bars and
// panels, and on save renders the composition at the export height and hands it to the save page.
// Its views come from the interface "EditViewController". It is the selection frame's delegate: it picks
// the layer under a tap, gives the frame its corner buttons and records the end of every move, and the
// layer list's delegate. Main thread.
class EditViewController : public foundation::BaseController,
                           public EditOperationViewDelegate,
                           public EditSortViewDelegate,
                           public materials::MaterialDownloaderDelegate,
                           public foundation::UnsavedWorkHolder {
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

    // The selected layer's tool bar while it exists (its superview owns it).
    std::weak_ptr<panels::DynamicEditBarView> weakBarView;

    // The open layer panels.
    std::weak_ptr<panels::LayerSettingPanel> borderSettingView;
    std::weak_ptr<panels::LayerSettingPanel> shadowSettingView;
    std::weak_ptr<panels::LayerSettingPanel> opacitySettingView;
    std::weak_ptr<panels::LayerSettingPanel> filterSettingView;

    // The eyedropper: its loupe on screen, the panel that receives the picked colours and the callback
    // of the picking under way.
    std::shared_ptr<foundation::ColorPickerIndicator> pickerIndicator;
    std::weak_ptr<panels::ColorPickerUserProtocol> useColorPickerView;
    std::function<void(const gfx::Color&)> pickerColorDidChanged;
    // The colour mainContentView shows at a point of its own (none: no colour there); ui::colorAt
    // unless replaced (tests).
    std::function<std::optional<gfx::Color>(gfx::Point)> pickerColorSampler;

    // The bottom constraint of the open aspect panel.
    std::weak_ptr<ui::Constraint> canvasSettingsBottom;

    // The floating layer list and its first-use guide.
    std::shared_ptr<EditSortView> sortView;
    std::shared_ptr<help::BreatheAnimationView> layerSortTapGuideView;

    bool canShowTapGuideView{false};
    bool isPaletteBackgroundColor{false};
    bool isPickingUpColor{false};
    int stickerSelectSection{0};

    EditDocument& document() { return m_document; }
    EditModel& editModel() { return m_document.model(); }
    const EditModel& editModel() const { return m_document.model(); }
    EditHistory& history() { return m_document.history(); }
    // The screen's backdrop, made on first use.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer();
    // The canvas's layer views, bottom first.
    std::vector<std::shared_ptr<EditRenderView>> renderViews() const;

    // Set-up, run once from viewDidLoad: styles, resolution and the first document.
    virtual void setupUI();
    // Makes the layer view of `model` and puts it on the canvas: on top, or at subview `index`. Fitted
    // into 60 % of the canvas, centred, with `shouldScaleToFit`; else at the model's transform.
    virtual void makeRenderView(const std::shared_ptr<EditRenderModel>& model, std::size_t index, bool append,
                                bool shouldScaleToFit);
    // Rebuilds background and layer views from `model` (editModel is the caller's); nothing stays selected.
    virtual void reloadCanvas(const EditModel& model);
    // Gives the canvas `aspect` (width ÷ height); with `rescale` the layers keep their size and offset
    // relative to the canvas's shorter side. Within 0.01 of the current aspect nothing happens.
    virtual void updateCanvasAspect(bool rescale, double aspect);
    // Every layer scaled by min(to) ÷ min(from) about the canvas centre, its turn kept.
    void rescaleLayers(gfx::Size from, gfx::Size to);

    // The canvas aspect panel: each choice shows on the canvas at once; confirm writes it into the
    // document with one step, cancel puts the committed aspect back.
    virtual void showCanvasSettings();
    std::shared_ptr<AspectSettingsView> makeAspectSettingsView(double height);
    virtual void hideCanvasSettings(const std::shared_ptr<AspectSettingsView>& panel);

    // ---- layers and the selection frame
    // Makes the editor the frame's delegate and gives the frame its tint; once, during set-up.
    virtual void setupOperationView();
    // The corner buttons for `view` (none: a frame without buttons). The bottom-right corner stays the
    // frame's zoom handle. Each call makes new buttons; they hold the editor and the view weakly.
    std::optional<ActionViewOptions> makeOperationButtons(const std::shared_ptr<EditRenderView>& view);
    // Takes the layer off the canvas and out of the document with one step; the frame lets go.
    virtual void deleteRenderView(const std::shared_ptr<EditRenderView>& view);
    // A tap: the next layer under `point` (frame coordinates) below the selected one, wrapping to the top.
    void selectRenderView(gfx::Point point) override;
    // The move, pinch or turn ended: the layer's transform goes into the document with one step.
    void didEndTransform(EditRenderView* view) override;
    // The canvas grid shows while a layer is dragged; a template subject's bubble hides meanwhile.
    void didChangeTransformState(EditRenderView* view, ui::GestureRecognizer::State state) override;

    // A new photo for a cut-out layer, from the photo picker; cartoon template subjects are refitted.
    virtual void replaceLayer(const std::shared_ptr<EditRenderView>& view);
    // The cut-out layer's photo on the cutout screen again; the new result replaces the layer's.
    virtual void cutoutLayer(const std::shared_ptr<EditRenderView>& view);
    // The text layer's text on the text screen.
    virtual void editTextLayer(const std::shared_ptr<EditRenderView>& view);
    // Mirrors an image layer (or mirrors it back).
    virtual void flipSelectedLayer(const std::shared_ptr<EditRenderView>& view);

    // The layer list follows the selection.
    void didChangeTarget(EditRenderView* view) override;

    // ---- the tool bars
    // Fills the main bar: canvas size, background, text, sticker, add photo; once, during set-up.
    virtual void setupEditBar();
    // The selected layer's tools, by its kind and its place in the stack.
    std::vector<panels::EditBarItem> layerBarItems(const std::shared_ptr<EditRenderView>& view);
    // Slides the layer bar in for `view` (refilled) or, for none, away.
    virtual void updateLayerBar(const std::shared_ptr<EditRenderView>& view);
    // The cut-out layer views showing the same photo as `view` (its copies and their source), itself too.
    std::vector<std::shared_ptr<CutoutImageRenderView>>
    sameSourceCutoutViews(const std::shared_ptr<EditRenderView>& view) const;
    // The opacity sheet for an image layer (nothing for a text layer or none): the slider changes the
    // layer live, text layers hide while it is open. An earlier opacity sheet goes first.
    virtual void showOpacitySettings(const std::shared_ptr<EditRenderView>& view);
    // The outline sheet for an image layer (nothing for a text layer or none): it shows the layer's outline
    // without changing it, then every choice changes the layer live; text layers hide while it is open.
    // A sheet still open is replaced without recording or restoring.
    virtual void showBorderSetting(const std::shared_ptr<EditRenderView>& view);
    // The shadow sheet for an image layer (nothing for a text layer or none): a layer without a shadow
    // gets the default black one at once; text layers hide while it is open. An earlier sheet goes first.
    virtual void showShadowSetting(const std::shared_ptr<EditRenderView>& view);
    // Close the outline or shadow sheet: one `border` or `shadow` step when confirmed, the current step
    // back on the canvas when not. Layers moved meanwhile keep their place on a confirmed shadow sheet.
    virtual void dismissBorderSetting(const std::shared_ptr<panels::BorderSettingView>& panel,
                                      const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    virtual void dismissShadowSetting(const std::shared_ptr<panels::ShadowSettingView>& panel,
                                      const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    // The filter and adjust sheet for an image layer (nothing for a text layer or none), on the filter
    // tab or the adjust tab: every change shows on the layer at once, rendered at the layer's size on
    // screen; text layers hide while it is open.
    virtual void showFilterSettingView(const std::shared_ptr<EditRenderView>& view, bool isFilter);
    // Closes it (bottom constraint `bottom`): when confirmed, every previewed layer renders its full
    // picture, then one `filter` step; else the current step back on the canvas.
    virtual void dismissFilterSettingView(const std::shared_ptr<panels::FilterSettingView>& panel,
                                          const std::shared_ptr<ui::Constraint>& bottom, bool confirmed);
    // Closes the opacity sheet (bottom constraint `bottom`, `height` tall): one `opacity` step when
    // confirmed, the current step back on the canvas when not.
    virtual void dismissOpacitySettings(const std::shared_ptr<panels::OpacitySettingView>& panel,
                                        const std::shared_ptr<ui::Constraint>& bottom, double height,
                                        bool confirmed);

    // ---- the background sheet
    // Opens the background sheet over the canvas (the layer list folds first): every choice shows on the
    // canvas at once; confirm writes what the canvas shows into the document with one step, cancel puts
    // the document's background, canvas aspect and layers back.
    virtual void showBackgroundSettings();
    // A new sheet below the visible area, `minHeight` tall, wired to this editor (held weakly).
    std::shared_ptr<panels::BackgroundSettingsView> makeBackgroundSettingsView(double minHeight);
    // The sheet's opening selection and eyedropper colour, from the document's background.
    void applyBackgroundPanelDefaults(panels::BackgroundSettingsView& panel);
    // Shows a choice of the sheet on the canvas: the image, else the colour model's colours.
    virtual void previewBackground(std::shared_ptr<gfx::Image> image,
                                   const std::optional<panels::ColorModel>& colorModel);
    // The photo picker, then the crop screen; the crop becomes the sheet's photo choice.
    virtual void openBackgroundPhotoPicker(const std::shared_ptr<panels::BackgroundSettingsView>& panel);
    // The crop screen on `image`; a confirmed crop goes to `onCropped` and onto the canvas, and a fixed
    // ratio chosen there becomes the canvas aspect at once.
    virtual void openBackgroundImageCrop(std::shared_ptr<gfx::Image> image,
                                         const std::shared_ptr<panels::BackgroundSettingsView>& panel,
                                         std::function<void(std::shared_ptr<gfx::Image>)> onCropped);
    // The eyedropper's colour as the canvas background.
    virtual void applyPickedBackgroundColor(const gfx::Color& color);
    // The document's background becomes what the canvas shows (and its aspect `cropAspect` when one was
    // chosen while cropping); one `changeBackground` step unless nothing changed.
    virtual void commitBackground(std::optional<ui::IndexPath> selectedIndexPath,
                                  std::optional<foundation::CanvasSetting> cropAspect);
    // Closes the sheet and puts the document's background, aspect and layers back on the canvas.
    virtual void cancelBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel);
    // The document's background on the canvas.
    void applyDocumentBackground();
    // Slides the sheet away (0.25 s) and gives the selection frame its buttons back.
    virtual void closeBackgroundSettings(const std::shared_ptr<panels::BackgroundSettingsView>& panel);
    // The open background sheet.
    std::weak_ptr<panels::BackgroundSettingsView> backgroundSettingsView;

    // ---- colour picking from the canvas
    // Starts picking for `panel` (its view is kept above the loupe), or, while picking is under way,
    // makes it the receiver with `onColor` as the new callback and sends it nothing yet. On a start the
    // 96-point loupe appears over the canvas centre, and the colour shown at the centre of
    // mainContentView (clear where there is none) goes to the panel and to `onColor`. The selection
    // frame takes no touches meanwhile.
    virtual void startColorPicking(const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
                                   std::function<void(const gfx::Color&)> onColor = {});
    // Ends picking: the loupe goes, the frame takes touches again; the panel keeps its last colour.
    virtual void endColorPicking();
    // The eyedropper pan on the canvas: every event inside the canvas sends the colour under the finger
    // to the panel and the callback and moves the loupe there; a pan ending inside ends picking. Events
    // outside the canvas are ignored, the end of the pan too.
    void handlePanGestureRecognizer(ui::PanGestureRecognizer& recognizer);

    // ---- save report
    // Reports which features the saved picture uses: background, canvas, texts, stickers, resolution and
    // shapes at once; the layers' edits afterwards on the global queue, from a copy of the document.
    void logSaveEvents();
    // The appearance setting in force.
    void logAppearanceEvent();
    // Runs the report of the layers' edits; empty: on the global queue. Tests hold the work here.
    std::function<void(std::function<void()>)> dispatchEditEvents;

    // ---- layer order
    // Makes the (hidden) layer list; once, at the end of set-up.
    virtual void setupSortView();
    // The list shows `models` (top layer first) and fits them; it hides when fewer than 2 remain.
    virtual void reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models);
    // Shown with 2 or more layers while nothing is selected; collapsed while a layer is selected or on
    // `collapse`; then the guide rule.
    virtual void updateSortView(bool collapse);
    // The pulsing guide over the list until the user first opens it.
    void updateLayerGuide();
    // One step up or down in the stacking order (one undo step); nothing at the top or bottom.
    virtual void moveLayerUp(const std::shared_ptr<EditRenderView>& view);
    virtual void moveLayerDown(const std::shared_ptr<EditRenderView>& view);
    // A row dropped in the list: the layer at canvas position `from` goes to `to`; one step.
    void moveLayer(std::size_t from, std::size_t to);
    // A row tapped in the list: its layer is selected with a pulse.
    void selectLayer(std::size_t listIndex);
    // The list is about to open: the guide goes for good; the first time the help page shows instead
    // and the answer is false.
    bool layerListDidExpand();

    void sortViewDidSelect(int row) override;
    void sortViewDidMove(int from, int to) override;
    bool sortViewShouldExpand() override;

    // ---- adding layers
    // A copy of `view` directly above it, 4 points right of and below it on the canvas; selected, one step.
    virtual void duplicateLayer(const std::shared_ptr<EditRenderView>& view);
    // Open the text screen, the sticker picker or the photo picker; what comes back is added with one step.
    virtual void addText();
    virtual void addSticker();
    virtual void addPhoto();
    // Make a new layer view, place and select it (a photo only with `select`); the document is left to
    // insertModel. None without a text, or for a picture without pixels.
    std::shared_ptr<TextRenderView> addTextLayer(const std::optional<text::TextModel>& text);
    std::shared_ptr<StickerRenderView> addStickerLayer(const std::shared_ptr<gfx::Image>& image,
                                                       const std::optional<std::string>& name);
    std::shared_ptr<CutoutImageRenderView> addCutoutLayer(const cutout::CutoutStyleModel& source,
                                                          bool select);
    // Puts `model` into the document at `index` (appended without one) and records one step.
    void insertModel(const std::shared_ptr<EditRenderModel>& model, std::optional<std::size_t> index);
    // The position of `view` in `views` (by identity).
    static std::optional<std::size_t>
    indexOfRenderView(const EditRenderView& view, const std::vector<std::shared_ptr<EditRenderView>>& views);

    // ---- undo and redo
    // The actions of the top bar's undo and redo buttons.
    void undo();
    void redo();
    // The canvas follows what an undo or redo changed in the document.
    void followDocument(const EditDocumentChange& change);
    // Throws away what an open panel changed: the layers of the current step come back, layers the step
    // does not hold leave the canvas. Background and aspect stay.
    void restoreCurrentRecord();
    // Gives a template subject its replace bubble, and takes it from any other layer.
    void addReplaceIndicator(const std::shared_ptr<EditRenderView>& view);

    // One undo step unless the document is unchanged or a panel is open (for most kinds).
    void record(EditRecordType type, const EditHistory::IDs& ids = std::nullopt);
    // Removes every layer model with `model`'s id and records one step; the caller removes the view.
    void removeElement(const EditRenderModel& model);

    // ---- templates (the download flow and the conversion live in EditViewControllerTemplate.cpp)
    // The queue of the template's downloads; a MaterialDownloader made on first use unless one was set.
    const std::shared_ptr<materials::MaterialDownloading>& templateDownloader();
    void setTemplateDownloader(std::shared_ptr<materials::MaterialDownloading> downloader);
    // The canvas takes the entry's ratio, then the template loads.
    void loadTemplateDocument(const materials::TemplateListItemModel& item);
    // Registers the fonts on the device and queues what is missing (fonts, filter packages, the package);
    // applies at once (on the next main-queue turn) when everything is local. A blank package: an empty
    // canvas of the entry's ratio.
    virtual void loadTemplate(const materials::TemplateListItemModel& item);
    // Unpacks the package into the edit folder, reads "default.json" and applies it with the first step.
    // A package that cannot be unpacked, read or decoded is deleted; the empty canvas gets the first step
    // and the download-failed toast shows.
    virtual void applyTemplatePackage(const std::filesystem::path& package);
    // The document becomes the editor's and goes on the canvas.
    virtual void loadTemplateConfig(const materials::TemplateConfig& config);
    // The cancel button of the download cover: this editor's downloads stop and it is dismissed.
    virtual void cancelDownload();
    // The eye button: shows or hides the template cover.
    virtual void showTemplateThumbnail();
    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

    // Closing the app's window: the document is unsaved until the save page has it, and again after any
    // further step or while a panel is open; the confirmation is the close button's.
    bool hasUnsavedWork() const override;
    std::shared_ptr<ui::AlertController> discardConfirmation(std::function<void()> discard) override;

    // Actions of the top bar.
    virtual void dismissVC();
    virtual void showResolutionMenu(ui::Button& sender);
    virtual void saveContent(ui::Button& sender);
    // Before the first save: shows the export-size menu instead and answers true.
    bool showResolutionHintIfNeeded(const std::shared_ptr<ui::View>& from);

    // Panel mode: a panel calls enterPanelMode() when it opens and exitPanelMode() when it closes.
    virtual void enterPanelMode();
    virtual void exitPanelMode();
    virtual void loadBannerAd();
    virtual void updateBannerLayout();
    virtual void showOpeningInterstitial();
    // The add-photo tool accepts touches while fewer than 6 different photos are on the canvas.
    virtual void updateAddPhotoItem();

    // The pixel rectangle of an image of `size` points at `scale` cut to `aspect`, centred.
    static gfx::Rect backgroundCropRect(gfx::Size size, double scale, double aspect);
    // The background image cut to `aspect`; the whole image when it cannot be cut.
    static std::shared_ptr<gfx::Image> croppedBackground(const std::shared_ptr<gfx::Image>& image,
                                                         double aspect);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    void loadCutoutDocument(const cutout::CutoutStyleModel& model);
    // Puts the queued first document on the canvas and records the first step.
    void applyInitialDocument();
    // Whether the strip may select `option`; applies it to the canvas (the custom ratio after its dialog).
    bool aspectChanged(const foundation::CanvasSetting& option,
                       const std::weak_ptr<AspectSettingsView>& panel);
    // The committed choice's aspect back on the canvas, without rescaling the layers.
    void restoreCanvasAspect();
    void updateUndoButtons();
    void logPageViews();

private:
    // The cover goes and the bars come back.
    void hideDownloadProgress();
    // What pickerColorSampler gives at `point` of mainContentView.
    std::optional<gfx::Color> samplePickerColor(gfx::Point point);

    bool isPanelOpen() const;
    // The list at x = 20, its bottom edge 20 points above the root bar; the guide on its centre.
    void placeSortView();
    // The layer bar's tools for `view` again, when the bar exists.
    void refillLayerBar(const std::shared_ptr<EditRenderView>& view);
    // The subview position of the layer that is to stand at `layerIndex` among the layer views.
    std::size_t subviewIndexForLayer(std::size_t layerIndex) const;
    // Takes a layer view and its replace bubble off the canvas.
    void takeOffCanvas(EditRenderView& view);
    // Gives `view` the frame with its buttons, without the pulse.
    void reselect(const std::shared_ptr<EditRenderView>& view);
    // Holds a layer view to the canvas's size.
    void pinToCanvas(ui::View& view);
    // A new layer's view on the canvas: above the topmost template subject, else on top.
    void placeNewLayer(const std::shared_ptr<EditRenderView>& view);
    // A new sticker or photo fits 60 % of the canvas, centred.
    void fitNewLayer(EditRenderView& view);
    // The queue the saved picture is drawn on: never the main one.
    static core::DispatchQueue exportQueue();
    // The drawn picture goes to the save page (nothing when none could be drawn); main thread.
    void exportFinished(std::shared_ptr<gfx::Image> image);

    EditDocument m_document;
    LayerSheetHost m_sheets{*this};
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    // The layer bar's top edge: 0 at rest, its height while it is away.
    std::weak_ptr<ui::Constraint> m_layerBarTop;
    bool m_isExporting = false;
    std::weak_ptr<ui::View> m_exportSpinner;
    std::shared_ptr<materials::MaterialDownloading> m_templateDownloader;
    // The addresses of the template's fonts that were queued: only these are registered as fonts.
    std::vector<std::string> m_queuedFonts;
};

} // namespace editor
