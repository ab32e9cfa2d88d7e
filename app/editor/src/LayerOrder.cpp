// The stacking order of the layers: the floating layer list (when it shows, its first-use guide and help
// page), and the moves of the layer bar and of the list. Canvas, document and list always change together,
// each change one undo step.
#include <editor/LayerOrder.h>

#include <editor/CanvasLayers.h>
#include <editor/EditCanvas.h>
#include <editor/EditDocument.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/LayerBar.h>
#include <editor/LayerSelection.h>

#include <panels/EditBarView.h>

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

// Both flags live in the user defaults and outlast the session. Renaming a key would bring the
// guide or the help page back for people who have already seen it.
constexpr const char* kHasShowLayerGuide = "hasShowLayerGuide";
constexpr const char* kHasShowSortHelp = "hasShowSortHelp";
constexpr double kGuideSide = 40;
// The layer list's margin from the bottom area's left edge and from the bar above it.
constexpr double kSortViewMargin = 20;

// A key that was never stored counts as false, that is, as not shown yet.
bool flag(const char* key) {
    return core::UserDefaults::standard().boolForKey(key).value_or(false);
}

} // namespace

// The list starts hidden, below the ad banner; updateSortView() decides when it shows. The
// delegate is weak and comes from weak_from_this(), so this object must already be owned by a
// shared_ptr, or the list would have nobody to report to.
void LayerOrder::setupSortView() {
    sortView = ui::make<EditSortView>();
    sortView->setHidden(true);
    sortView->delegate = weak_from_this();
    m_uses.views.rootView()->insertSubview(sortView, *m_uses.views.adBannerView(), false);
    sortView->sizeToFit();
    placeSortView();
}

// The size is fitted before the placement because placeSortView() reads the new height. This
// method can hide a list that has dropped below two rows, but showing it again is left to
// updateSortView().
void LayerOrder::reloadSortView(std::vector<std::shared_ptr<EditRenderModel>> models) {
    if (!sortView)
        return;
    sortView->dataSource = std::move(models);
    sortView->tableView->reloadData();
    sortView->sizeToFit();
    placeSortView();
    if (!sortView->isHidden() && sortView->dataSource.size() < 2)
        sortView->setHidden(true);
}

void LayerOrder::updateSortView(bool collapse) {
    if (sortView) {
        const auto& operation = m_uses.views.editOperationView();
        const bool selected = operation && operation->targetView();
        // Sorting needs at least two layers, and the list gives way while a layer is selected.
        sortView->setHidden(m_uses.document.model().renderData.size() < 2 || selected);
        if (selected || collapse)
            sortView->collapseMenu();
    }
    updateLayerGuide();
}

void LayerOrder::updateLayerGuide() {
    // The guide needs a visible list to point at, so it follows each change that updateSortView()
    // makes. Once the list has been expanded, the stored flag keeps the guide away for good.
    const bool show = canShowTapGuideView && !flag(kHasShowLayerGuide) && sortView && !sortView->isHidden();
    if (!show) {
        if (layerSortTapGuideView)
            layerSortTapGuideView->removeFromSuperview();
        layerSortTapGuideView.reset();
        return;
    }
    // Made on first need; later calls only centre the existing guide on the list again.
    if (!layerSortTapGuideView) {
        layerSortTapGuideView = ui::make<help::BreatheAnimationView>(gfx::Rect{0, 0, kGuideSide, kGuideSide});
        m_uses.views.rootView()->insertSubview(layerSortTapGuideView, *sortView, true);
    }
    layerSortTapGuideView->setCenter(sortView->center());
}

void LayerOrder::placeSortView() {
    if (!sortView)
        return;
    const auto size = sortView->bounds().size;
    const auto& bar = m_uses.views.editBarView();
    const double barHeight = bar ? bar->bounds().height() : 0;
    // The list grows upwards from a fixed lower edge. With the bottom area ending at 800, a bar of
    // 60 and a list 100 high, its top lies at 800 - 60 - 100 - 20 = 620.
    sortView->setFrame({kSortViewMargin,
                        m_uses.views.bottomView()->frame().maxY() - barHeight - size.height - kSortViewMargin,
                        size.width, size.height});
    if (layerSortTapGuideView)
        layerSortTapGuideView->setCenter(sortView->center());
}

// The views run from the bottom layer to the top one, so up means a higher index. A view that is
// null or not on the canvas is ignored, and the top layer stays where it is while its bar is still
// refilled.
void LayerOrder::moveLayerUp(const std::shared_ptr<EditRenderView>& view) {
    const auto views = m_uses.views.renderViews();
    const auto p = view ? EditCanvas::indexOfRenderView(*view, views) : std::nullopt;
    if (!p)
        return;
    auto& document = m_uses.document;
    if (*p + 1 < views.size()) {
        m_uses.views.centerView()->insertSubview(view, *views[*p + 1], true);
        // The list is rebuilt only when the document reports that it swapped the two layers.
        if (document.exchange(*p, *p + 1))
            reloadSortView(document.layersTopFirst());
    }
    // The move tools show whether a further move is possible.
    m_uses.layerBar.refillLayerBar(view);
}

void LayerOrder::moveLayerDown(const std::shared_ptr<EditRenderView>& view) {
    const auto views = m_uses.views.renderViews();
    const auto p = view ? EditCanvas::indexOfRenderView(*view, views) : std::nullopt;
    if (!p)
        return;
    auto& document = m_uses.document;
    if (*p >= 1) {
        m_uses.views.centerView()->insertSubview(view, *views[*p - 1], false);
        if (document.exchange(*p, *p - 1))
            reloadSortView(document.layersTopFirst());
    }
    m_uses.layerBar.refillLayerBar(view);
}

void LayerOrder::moveLayer(std::size_t from, std::size_t to) {
    const auto views = m_uses.views.renderViews();
    const auto& layers = m_uses.document.model().renderData;
    // Views and document layers are changed in parallel, so both positions must exist in both.
    if (from >= views.size() || to >= views.size() || from >= layers.size() || to >= layers.size())
        return;
    const auto moved = views[from];
    // Taken out before subviewIndexForLayer() is asked, so that the index is worked out on a
    // canvas without the moved view.
    moved->removeFromSuperview();
    auto& canvas = m_uses.canvas;
    m_uses.views.centerView()->insertSubview(moved, canvas.subviewIndexForLayer(to));
    canvas.pinToCanvas(*moved);
    // The list already shows the new order.
    m_uses.document.move(from, to);
}

// Rows count from the top layer and views from the bottom one, so the index is mirrored: of 3
// rows, row 0 picks views[2]. The first check also turns away an empty list, which keeps rows - 1
// from wrapping round; the second covers a list longer than the canvas.
void LayerOrder::selectLayer(std::size_t listIndex) {
    const auto views = m_uses.views.renderViews();
    const std::size_t rows = sortView ? sortView->dataSource.size() : views.size();
    if (listIndex >= rows || rows - 1 - listIndex >= views.size())
        return;
    const auto& target = views[rows - 1 - listIndex];
    m_uses.views.editOperationView()->setTargetView(target, m_uses.selection.makeOperationButtons(target),
                                                    true);
}

// Returns whether the list may open. The first tap retires the guide for good and, if there is a
// help page, opens that instead and returns false; the next tap finds the flag set and lets the
// list open.
bool LayerOrder::layerListDidExpand() {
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
        // The help flag stays unset here, so the page can still be shown once a route exists.
        EditorRoutes::reportEmpty("sort help page");
        return true;
    }
    route(m_uses.screen.presenter());
    defaults.setBool(kHasShowSortHelp, true);
    return false;
}

void LayerOrder::sortViewDidSelect(int row) {
    // Checked before the cast, since -1 would become a huge unsigned index.
    if (row >= 0)
        selectLayer(std::size_t(row));
}

void LayerOrder::sortViewDidMove(int from, int to) {
    if (from >= 0 && to >= 0)
        moveLayer(std::size_t(from), std::size_t(to));
}

bool LayerOrder::sortViewShouldExpand() {
    return layerListDidExpand();
}

} // namespace editor
