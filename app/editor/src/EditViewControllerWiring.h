/*
 * Puts nine interfaces on one object whose only state is a reference to the screen. A component
 * such as LayerActions holds these interfaces separately: it fetches views through one, a
 * presenter through another and the open sheets through a third, then reports changes to the layer
 * list and bar through two more. The selection calls carry the same names as the methods of
 * LayerActions, which select, replace, cut out and delete layers.
 */
#pragma once

#include <editor/BackgroundPalette.h>
#include <editor/CanvasLayers.h>
#include <editor/EditorScreen.h>
#include <editor/EditorTools.h>
#include <editor/EditorViews.h>
#include <editor/Eyedropper.h>
#include <editor/LayerBar.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>

namespace editor {

// A forward declaration is enough while the header merely stores and takes a reference; code that
// calls into the screen needs the full class.
class EditViewController;

// How the editor screen's components reach the screen and each other: every interface a component takes is
// answered here from the screen's outlets and its other components, so that none knows the screen or a
// sibling's class.
// Lives as long as the screen. Main thread.
class EditViewControllerWiring final : public EditorViews,
                                       public EditorScreen,
                                       public CanvasLayers,
                                       public LayerList,
                                       public LayerBar,
                                       public LayerSelection,
                                       public Eyedropper,
                                       public EditorTools,
                                       public BackgroundPalette {
public:
    // Binds the reference for good, so the screen must outlive this object, and the object can't
    // be assigned or pointed at another screen later.
    explicit EditViewControllerWiring(EditViewController& screen) : m_screen(screen) {}

    // EditorViews
    const std::shared_ptr<ui::View>& rootView() override;
    // The getters hand out references to shared pointers, not copies; a caller that keeps a view
    // beyond the current call, or captures it in a callback, should copy the pointer.
    const std::shared_ptr<ui::View>& centerView() const override;
    // Returned by value, so the caller walks a list of its own. The order matters:
    // LayerActions::selectRenderView starts its hit tests at the last element and works towards
    // the first.
    std::vector<std::shared_ptr<EditRenderView>> renderViews() const override;
    // A mutable reference, unlike the other getters: the caller can put a new constraint in place
    // of the old one.
    std::shared_ptr<ui::Constraint>& centerViewAspect() override;
    const std::shared_ptr<panels::EditBackgroundView>& backgroundView() const override;
    // This view's target is the current selection. LayerActions uses the pointer without a null
    // check, so it has to be set before any layer action runs.
    const std::shared_ptr<EditOperationView>& editOperationView() const override;
    const std::shared_ptr<ui::View>& modelReplaceButtonView() const override;
    const std::shared_ptr<ui::View>& mainContentView() const override;
    const std::shared_ptr<ui::PanGestureRecognizer>& pickerPanGestureRecognizer() const override;
    const std::shared_ptr<ui::View>& topBar() const override;
    const std::shared_ptr<ui::Button>& resolutionMenuView() const override;
    const std::shared_ptr<ui::Button>& previewThumbnailButton() const override;
    const std::shared_ptr<ui::View>& bottomView() const override;
    const std::shared_ptr<ui::View>& bottomInsertView() const override;
    const std::shared_ptr<panels::EditBarView>& editBarView() const override;
    const std::shared_ptr<ui::View>& adBannerView() const override;
    const std::shared_ptr<materials::TemplateDownloadView>& downloadProgress() const override;
    const std::shared_ptr<ui::View>& cancelButtonContainer() const override;

    // EditorScreen
    std::weak_ptr<const void> lifetime() const override;
    // The default routes take an empty presenter as a request to do nothing, so no screen opens
    // and no completion is called.
    std::shared_ptr<ui::ViewController> presenter() override;
    std::optional<foundation::OperationEntry> entry() const override;
    const EditorInput& input() const override;
    // Called once the photo picker has delivered, before the new picture is applied to the layer.
    void popToEditor() override;
    void close() override;
    void whenAppeared(std::function<void()> action) override;
    // Decides whether a template placeholder gets corner buttons: while this is true,
    // makeOperationButtons returns none for it.
    bool isPanelOpen() const override;
    void enterPanelMode() override;
    void exitPanelMode() override;

    // CanvasLayers
    void updateCanvasAspect(bool rescale, double aspect) override;
    void reloadCanvas(const EditModel& model) override;
    void restoreCurrentRecord() override;
    std::size_t subviewIndexForLayer(std::size_t layerIndex) const override;
    void pinToCanvas(ui::View& view) override;
    void addReplaceIndicator(const std::shared_ptr<EditRenderView>& view) override;

    // LayerList
    void reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models) override;
    // A tap on the canvas passes true, a change of the selected layer passes false.
    void updateSortView(bool collapse) override;
    void collapseLayerList() override;
    void allowLayerGuide() override;
    void moveLayerUp(const std::shared_ptr<EditRenderView>& view) override;
    void moveLayerDown(const std::shared_ptr<EditRenderView>& view) override;

    // LayerBar
    void updateLayerBar(const std::shared_ptr<EditRenderView>& view) override;
    void refillLayerBar(const std::shared_ptr<EditRenderView>& view) override;
    // Deleting a layer calls this after the view has left the canvas but before its model has left
    // the document.
    void updateAddPhotoItem() override;

    // LayerSelection
    std::optional<ActionViewOptions>
    makeOperationButtons(const std::shared_ptr<EditRenderView>& view) override;
    // Builds the buttons anew for a view that may already be selected, since they depend on the
    // number of photos and on an open panel.
    void reselect(const std::shared_ptr<EditRenderView>& view) override;
    void panelDidClose() override;
    void deleteRenderView(const std::shared_ptr<EditRenderView>& view) override;
    void replaceLayer(const std::shared_ptr<EditRenderView>& view) override;
    void cutoutLayer(const std::shared_ptr<EditRenderView>& view) override;
    void editTextLayer(const std::shared_ptr<EditRenderView>& view) override;
    void flipSelectedLayer(const std::shared_ptr<EditRenderView>& view) override;

    // Eyedropper
    void startColorPicking(const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
                           std::function<void(const gfx::Color&)> onColor) override;
    void endColorPicking() override;

    // EditorTools
    void showCanvasSettings() override;
    void showBackgroundSettings() override;
    void addText() override;
    void addSticker() override;
    void addPhoto() override;
    void duplicateLayer(const std::shared_ptr<EditRenderView>& view) override;
    void showOpacitySettings(const std::shared_ptr<EditRenderView>& view) override;
    void showBorderSetting(const std::shared_ptr<EditRenderView>& view) override;
    void showShadowSetting(const std::shared_ptr<EditRenderView>& view) override;
    void showFilterSettingView(const std::shared_ptr<EditRenderView>& view, bool isFilter) override;
    // An empty list lets a tap beside all layers clear the selection; with a sheet open the same
    // tap leaves it alone.
    std::vector<std::shared_ptr<panels::LayerSettingPanel>> openLayerSheets() const override;

    // BackgroundPalette
    void documentColorsShown() override;

private:
    // Not owned. Callbacks that outlive a call test lifetime() first instead of relying on this
    // reference.
    EditViewController& m_screen;
};

} // namespace editor
