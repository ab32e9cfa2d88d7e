// The stacking order of the layers: the floating layer list (when it shows, its first-use guide and help
// page), and the moves of the layer bar and of the list. Canvas, document and list always change together,
// each change one undo step.
#include <editor/EditViewController.h>

#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditSortView.h>
#include <editor/EditorRoutes.h>

#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItem.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <help/BreatheAnimationView.h>

#include <core/UserDefaults.h>
#include <ui/TableView.h>

#include <algorithm>

namespace editor {

namespace {

// Both keys are written once, in layerListDidExpand, and stay set in the user defaults, so the
// guide and the help page are first-use steps across launches.
constexpr const char* kHasShowLayerGuide = "hasShowLayerGuide";
constexpr const char* kHasShowSortHelp = "hasShowSortHelp";
constexpr double kGuideSide = 40;

// A key that was never stored reads as false, which makes a new user count as not having seen the
// guide or the help.
bool flag(const char* key) {
    return core::UserDefaults::standard().boolForKey(key).value_or(false);
}

} // namespace

// The list starts hidden and goes in below the ad banner, so the banner covers it where they
// overlap. Showing it is left to updateSortView.
void EditViewController::setupSortView() {
    sortView = ui::make<EditSortView>();
    sortView->setHidden(true);
    sortView->delegate = std::static_pointer_cast<EditSortViewDelegate>(sharedAs<EditViewController>());
    view()->insertSubview(sortView, *adBannerView, false);
    sortView->sizeToFit();
    placeSortView();
}

// Takes the models top layer first, as layersTopFirst() gives them. The size is fitted after the
// reload because it depends on the rows, and the placing comes last because it depends on the
// size.
void EditViewController::reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models) {
    if (!sortView)
        return;
    sortView->dataSource = std::move(models);
    sortView->tableView->reloadData();
    sortView->sizeToFit();
    placeSortView();
    // This can hide the list but not show it: whether it may show also depends on the selection,
    // which updateSortView checks.
    if (!sortView->isHidden() && sortView->dataSource.size() < 2)
        sortView->setHidden(true);
}

void EditViewController::updateSortView(bool collapse) {
    if (sortView) {
        const bool selected = editOperationView && editOperationView->targetView();
        sortView->setHidden(m_document.model().renderData.size() < 2 || selected);
        // A selected layer collapses the menu even when the caller passes false.
        if (selected || collapse)
            sortView->collapseMenu();
    }
    // Comes last, since the guide reads whether the list is hidden.
    updateLayerGuide();
}

// The guide shows only while it is allowed, not yet used up and the list is visible. Repeated
// calls keep the one view and just centre it on the list again.
void EditViewController::updateLayerGuide() {
    const bool show = canShowTapGuideView && !flag(kHasShowLayerGuide) && sortView && !sortView->isHidden();
    if (!show) {
        if (layerSortTapGuideView)
            layerSortTapGuideView->removeFromSuperview();
        layerSortTapGuideView.reset();
        return;
    }
    if (!layerSortTapGuideView) {
        layerSortTapGuideView = ui::make<help::BreatheAnimationView>(gfx::Rect{0, 0, kGuideSide, kGuideSide});
        view()->insertSubview(layerSortTapGuideView, *sortView, true);
    }
    layerSortTapGuideView->setCenter(sortView->center());
}

void EditViewController::didChangeTarget(EditRenderView*) {
    updateSortView(false);
    updateLayerBar(editOperationView->targetView());
}

void EditViewController::refillLayerBar(const std::shared_ptr<EditRenderView>& view) {
    if (auto bar = weakBarView.lock()) {
        bar->editItems = layerBarItems(view);
        bar->reloadItems();
    }
}

// Views and layers run bottom first, so up means one index higher. With A, B, C, moving A puts it
// above B on the canvas and exchanges 0 and 1 in the document, giving B, A, C.
void EditViewController::moveLayerUp(const std::shared_ptr<EditRenderView>& view) {
    const auto views = renderViews();
    const auto p = view ? indexOfRenderView(*view, views) : std::nullopt;
    if (!p)
        return;
    // For the top layer nothing moves, but the bar is still refilled below.
    if (*p + 1 < views.size()) {
        centerView->insertSubview(view, *views[*p + 1], true);
        if (m_document.exchange(*p, *p + 1))
            reloadSortView(m_document.layersTopFirst());
    }
    // The move tools show whether a further move is possible.
    refillLayerBar(view);
}

void EditViewController::moveLayerDown(const std::shared_ptr<EditRenderView>& view) {
    const auto views = renderViews();
    const auto p = view ? indexOfRenderView(*view, views) : std::nullopt;
    if (!p)
        return;
    // The test also keeps the unsigned index from wrapping below zero for the bottom layer.
    if (*p >= 1) {
        centerView->insertSubview(view, *views[*p - 1], false);
        if (m_document.exchange(*p, *p - 1))
            reloadSortView(m_document.layersTopFirst());
    }
    refillLayerBar(view);
}

// Both indexes are used directly on the views and on the document's layers, so each is checked
// against both counts before anything changes.
void EditViewController::moveLayer(std::size_t from, std::size_t to) {
    const auto views = renderViews();
    const auto& layers = m_document.model().renderData;
    if (from >= views.size() || to >= views.size() || from >= layers.size() || to >= layers.size())
        return;
    const auto moved = views[from];
    // The view must leave the canvas before the target index is worked out, because
    // subviewIndexForLayer counts the views still there. Moving A in A, B, C from 0 to 2 leaves B,
    // C; 2 is then past the end, so A lands just above C.
    moved->removeFromSuperview();
    centerView->insertSubview(moved, subviewIndexForLayer(to));
    pinToCanvas(*moved);
    // The list already shows the new order.
    m_document.move(from, to);
}

// The list shows the top layer first while the views run bottom first, so the row is mirrored:
// with 3 rows, row 0 is views[2] and row 2 is views[0].
void EditViewController::selectLayer(std::size_t listIndex) {
    const auto views = renderViews();
    const std::size_t rows = sortView ? sortView->dataSource.size() : views.size();
    // The first test must stay in front: it rules out an empty list and keeps the subtraction from
    // wrapping.
    if (listIndex >= rows || rows - 1 - listIndex >= views.size())
        return;
    const auto& target = views[rows - 1 - listIndex];
    editOperationView->setTargetView(target, makeOperationButtons(target), true);
}

// Returns whether the list may open. The first time, with a help page available, the page is shown
// instead and the list stays closed; later calls return true.
bool EditViewController::layerListDidExpand() {
    foundation::EventAnalytics::track(foundation::EditClick{"Layer"});
    auto& defaults = core::UserDefaults::standard();
    defaults.setBool(kHasShowLayerGuide, true);
    if (layerSortTapGuideView)
        layerSortTapGuideView->removeFromSuperview();
    layerSortTapGuideView.reset();
    if (flag(kHasShowSortHelp))
        return true;
    auto& route = EditorRoutes::shared().sortHelpPage;
    // Without a help page there is nothing to show first: the list opens.
    if (!route) {
        EditorRoutes::reportEmpty("sort help page");
        return true;
    }
    route(sharedAs<EditViewController>());
    // Set only after the page was asked for, so a missing route leaves the help still to be shown
    // another time.
    defaults.setBool(kHasShowSortHelp, true);
    return false;
}

void EditViewController::sortViewDidSelect(int row) {
    if (row >= 0)
        selectLayer(std::size_t(row));
}

void EditViewController::sortViewDidMove(int from, int to) {
    if (from >= 0 && to >= 0)
        moveLayer(std::size_t(from), std::size_t(to));
}

bool EditViewController::sortViewShouldExpand() {
    return layerListDidExpand();
}

} // namespace editor
