/*
 * Passes requests on to one EditViewController and to the parts it hands out, such as its canvas,
 * layer order, tool bars and sheets, so that a caller needs neither the controller's type nor the
 * knowledge of which part does the work. View getters return the controller's own pointers, and
 * actions go to the part in charge with their arguments unchanged. The methods here keep no copy
 * of anything: each call asks the controller afresh, which must therefore still exist. Work that
 * runs later should check lifetime() first.
 */
#include "EditViewControllerWiring.h"

#include <editor/BackgroundSheet.h>
#include <editor/CanvasAspectPanel.h>
#include <editor/ColorPicking.h>
#include <editor/EditCanvas.h>
#include <editor/EditSortView.h>
#include <editor/EditToolBars.h>
#include <editor/EditViewController.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>
#include <editor/LayerSheets.h>
#include <editor/NewLayers.h>

#include <ui/NavigationController.h>

namespace editor {

// ---- views ----------------------------------------------------------------------------------------

const std::shared_ptr<ui::View>& EditViewControllerWiring::rootView() {
    return m_screen.view();
}
// Like the getters below, this returns a reference to the controller's own pointer, so it follows
// any later change there. A caller that needs the view to outlive such a change must copy the
// pointer.
const std::shared_ptr<ui::View>& EditViewControllerWiring::centerView() const {
    return m_screen.centerView;
}
// Returned by value, so a caller can add, remove or reorder views on the canvas while looping over
// the result. The indexes describe the moment of the call and go stale after such a change.
std::vector<std::shared_ptr<EditRenderView>> EditViewControllerWiring::renderViews() const {
    return m_screen.renderViews();
}
// The reference is not const, so a caller can put a new constraint in place of the old one and the
// controller holds it from then on.
std::shared_ptr<ui::Constraint>& EditViewControllerWiring::centerViewAspect() {
    return m_screen.centerViewAspect;
}
const std::shared_ptr<panels::EditBackgroundView>& EditViewControllerWiring::backgroundView() const {
    return m_screen.backgroundView;
}
const std::shared_ptr<EditOperationView>& EditViewControllerWiring::editOperationView() const {
    return m_screen.editOperationView;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::modelReplaceButtonView() const {
    return m_screen.modelReplaceButtonView;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::mainContentView() const {
    return m_screen.mainContentView;
}
const std::shared_ptr<ui::PanGestureRecognizer>&
EditViewControllerWiring::pickerPanGestureRecognizer() const {
    return m_screen.pickerPanGestureRecognizer;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::topBar() const {
    return m_screen.topBar;
}
const std::shared_ptr<ui::Button>& EditViewControllerWiring::resolutionMenuView() const {
    return m_screen.resolutionMenuView;
}
const std::shared_ptr<ui::Button>& EditViewControllerWiring::previewThumbnailButton() const {
    return m_screen.previewThumbnailButton;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::bottomView() const {
    return m_screen.bottomView;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::bottomInsertView() const {
    return m_screen.bottomInsertView;
}
const std::shared_ptr<panels::EditBarView>& EditViewControllerWiring::editBarView() const {
    return m_screen.editBarView;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::adBannerView() const {
    return m_screen.adBannerView;
}
const std::shared_ptr<materials::TemplateDownloadView>& EditViewControllerWiring::downloadProgress() const {
    return m_screen.downloadProgress;
}
const std::shared_ptr<ui::View>& EditViewControllerWiring::cancelButtonContainer() const {
    return m_screen.cancelButtonContainer;
}

// ---- the screen -----------------------------------------------------------------------------------

std::weak_ptr<const void> EditViewControllerWiring::lifetime() const {
    return m_screen.weakAs<EditViewController>();
}
// This one owns the screen for as long as it is held, so it suits presenting something right away.
// Stored in a long-lived callback it would keep the screen alive; lifetime() is the one for that.
std::shared_ptr<ui::ViewController> EditViewControllerWiring::presenter() {
    return m_screen.sharedAs<EditViewController>();
}
std::optional<foundation::OperationEntry> EditViewControllerWiring::entry() const {
    return m_screen.from;
}
const EditorInput& EditViewControllerWiring::input() const {
    return m_screen.defaultData;
}
// Takes off whatever lies above the editor in the navigation stack, leaving the editor on top.
// Outside a navigation controller there is nothing to pop, and the call does nothing.
void EditViewControllerWiring::popToEditor() {
    if (auto* navigation = m_screen.navigationController())
        navigation->popToViewController(m_screen, true);
}
// Closes the editor itself, without asking about unsaved work; a caller that wants the question
// asked has to do so before.
void EditViewControllerWiring::close() {
    m_screen.dismiss(true);
}
void EditViewControllerWiring::whenAppeared(std::function<void()> action) {
    m_screen.whenAppeared(std::move(action));
}
// The same state counts as unsaved work in hasUnsavedWork, so it affects closing the window as
// well as the layout.
bool EditViewControllerWiring::isPanelOpen() const {
    return m_screen.isPanelOpen();
}
void EditViewControllerWiring::enterPanelMode() {
    m_screen.enterPanelMode();
}
void EditViewControllerWiring::exitPanelMode() {
    m_screen.exitPanelMode();
}

// ---- the canvas -----------------------------------------------------------------------------------

void EditViewControllerWiring::updateCanvasAspect(bool rescale, double aspect) {
    m_screen.canvas().updateCanvasAspect(rescale, aspect);
}
void EditViewControllerWiring::reloadCanvas(const EditModel& model) {
    m_screen.canvas().reloadCanvas(model);
}
void EditViewControllerWiring::restoreCurrentRecord() {
    m_screen.canvas().restoreCurrentRecord();
}
// The answer holds only for the canvas as it is now. When moving a view, take it off first and ask
// afterwards, or the view's own old place is counted.
std::size_t EditViewControllerWiring::subviewIndexForLayer(std::size_t layerIndex) const {
    return m_screen.canvas().subviewIndexForLayer(layerIndex);
}
void EditViewControllerWiring::pinToCanvas(ui::View& view) {
    m_screen.canvas().pinToCanvas(view);
}
void EditViewControllerWiring::addReplaceIndicator(const std::shared_ptr<EditRenderView>& view) {
    m_screen.canvas().addReplaceIndicator(view);
}

// ---- the layer list -------------------------------------------------------------------------------

void EditViewControllerWiring::reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models) {
    m_screen.layerOrder().reloadSortView(std::move(models));
}
void EditViewControllerWiring::updateSortView(bool collapse) {
    m_screen.layerOrder().updateSortView(collapse);
}
// The list may not have been set up yet; then there is nothing to collapse.
void EditViewControllerWiring::collapseLayerList() {
    if (const auto& sortView = m_screen.layerOrder().sortView)
        sortView->collapseMenu();
}
// Sets only the permission. The guide does not appear by this call; it takes a later
// updateSortView, which also weighs whether the list is visible and the guide was already used.
void EditViewControllerWiring::allowLayerGuide() {
    m_screen.layerOrder().canShowTapGuideView = true;
}
void EditViewControllerWiring::moveLayerUp(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerOrder().moveLayerUp(view);
}
void EditViewControllerWiring::moveLayerDown(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerOrder().moveLayerDown(view);
}

// ---- the tool bars --------------------------------------------------------------------------------

void EditViewControllerWiring::updateLayerBar(const std::shared_ptr<EditRenderView>& view) {
    m_screen.toolBars().updateLayerBar(view);
}
// Renews the items for the given layer, whose move tools depend on its place in the stack. It is
// needed after any change of order, even when the selection stays the same.
void EditViewControllerWiring::refillLayerBar(const std::shared_ptr<EditRenderView>& view) {
    m_screen.toolBars().refillLayerBar(view);
}
void EditViewControllerWiring::updateAddPhotoItem() {
    m_screen.toolBars().updateAddPhotoItem();
}

// ---- the selection --------------------------------------------------------------------------------

std::optional<ActionViewOptions>
EditViewControllerWiring::makeOperationButtons(const std::shared_ptr<EditRenderView>& view) {
    return m_screen.layerActions().makeOperationButtons(view);
}
void EditViewControllerWiring::reselect(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().reselect(view);
}
void EditViewControllerWiring::panelDidClose() {
    m_screen.layerActions().panelDidClose();
}
void EditViewControllerWiring::deleteRenderView(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().deleteRenderView(view);
}
void EditViewControllerWiring::replaceLayer(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().replaceLayer(view);
}
void EditViewControllerWiring::cutoutLayer(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().cutoutLayer(view);
}
void EditViewControllerWiring::editTextLayer(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().editTextLayer(view);
}
// The layer comes from the argument, not from the current selection, and nothing here checks that
// the two agree.
void EditViewControllerWiring::flipSelectedLayer(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerActions().flipSelectedLayer(view);
}

// ---- the eyedropper -------------------------------------------------------------------------------

void EditViewControllerWiring::startColorPicking(
    const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
    std::function<void(const gfx::Color&)> onColor) {
    m_screen.colorPicking().startColorPicking(panel, std::move(onColor));
}
// Takes no panel: it ends whichever picking is under way.
void EditViewControllerWiring::endColorPicking() {
    m_screen.colorPicking().endColorPicking();
}

// ---- the tools ------------------------------------------------------------------------------------

void EditViewControllerWiring::showCanvasSettings() {
    m_screen.aspectPanel().showCanvasSettings();
}
void EditViewControllerWiring::showBackgroundSettings() {
    m_screen.backgroundSheet().showBackgroundSettings();
}
void EditViewControllerWiring::addText() {
    m_screen.newLayers().addText();
}
void EditViewControllerWiring::addSticker() {
    m_screen.newLayers().addSticker();
}
void EditViewControllerWiring::addPhoto() {
    m_screen.newLayers().addPhoto();
}
void EditViewControllerWiring::duplicateLayer(const std::shared_ptr<EditRenderView>& view) {
    m_screen.newLayers().duplicateLayer(view);
}
void EditViewControllerWiring::showOpacitySettings(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerSheets().showOpacitySettings(view);
}
void EditViewControllerWiring::showBorderSetting(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerSheets().showBorderSetting(view);
}
void EditViewControllerWiring::showShadowSetting(const std::shared_ptr<EditRenderView>& view) {
    m_screen.layerSheets().showShadowSetting(view);
}
// One entry serves two uses of the same sheet call; isFilter tells them apart and is passed on
// unchanged.
void EditViewControllerWiring::showFilterSettingView(const std::shared_ptr<EditRenderView>& view,
                                                     bool isFilter) {
    m_screen.layerSheets().showFilterSettingView(view, isFilter);
}
// The list is a snapshot with shared ownership, so a sheet in it stays alive while the caller
// holds the list, even if it is closed meanwhile.
std::vector<std::shared_ptr<panels::LayerSettingPanel>> EditViewControllerWiring::openLayerSheets() const {
    return m_screen.layerSheets().openSheets();
}

// ---- the background -------------------------------------------------------------------------------

void EditViewControllerWiring::documentColorsShown() {
    m_screen.backgroundSheet().isPaletteBackgroundColor = false;
}

} // namespace editor
