/*
 * Keeps the views on the canvas in step with the document's layers. followDocument receives what a
 * history step changed and updates the views concerned, or rebuilds them all through reloadCanvas.
 * Layer views are made in makeRenderView and leave through takeOffCanvas, which also clears their
 * replace bubble. Views and layers are matched by layer id; renderData runs from the bottom layer
 * to the top one, while the layer list is filled in reverse. The document has to be changed before
 * followDocument runs, because the new state is read from it.
 */
#include <editor/EditCanvas.h>

#include <editor/BackgroundPalette.h>
#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditDocument.h>
#include <editor/EditOperationView.h>
#include <editor/EditRenderView.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/LayerBar.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>
#include <editor/ModelReplaceIndicatorView.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <panels/EditBackgroundView.h>

#include <cutout/CutoutStyleModel.h>

#include <core/DispatchQueue.h>
#include <ui/Constraint.h>
#include <ui/Transaction.h>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// A layer put on the canvas fits into this share of it.
constexpr double kFitShare = 0.6;
// Aspects closer than this count as equal, so going from 1.0 to 1.005 causes no new layout.
constexpr double kAspectTolerance = 0.01;

} // namespace

void EditCanvas::makeRenderView(const std::shared_ptr<EditRenderModel>& model, std::size_t index, bool append,
                                bool shouldScaleToFit) {
    const auto& centerView = m_uses.views.centerView();
    if (!model || !centerView)
        return;
    const gfx::Rect frame = centerView->bounds();
    std::shared_ptr<EditRenderView> layerView;
    if (auto cutoutModel = std::dynamic_pointer_cast<CutoutEditRenderModel>(model)) {
        layerView = ui::make<CutoutImageRenderView>(cutoutModel, frame);
        // A template subject gets its replace bubble; any other bubble goes.
        addReplaceIndicator(layerView);
    } else if (std::dynamic_pointer_cast<StickerRenderModel>(model)) {
        layerView = ui::make<StickerRenderView>(frame);
        layerView->setRenderModel(model);
    } else if (std::dynamic_pointer_cast<TextRenderModel>(model)) {
        layerView = ui::make<TextRenderView>(frame);
        layerView->setBackgroundColor(gfx::Color::clear());
        layerView->setRenderModel(model);
    } else {
        return;
    }

    // Fitting ignores the layer's stored transform: on a 500 by 400 canvas the layer is scaled for
    // a box of 300 by 240 and gets no offset. Otherwise the stored transform is used as it is.
    if (shouldScaleToFit) {
        const double scale = layerView->fitScale(kFitShare * frame.width(), kFitShare * frame.height());
        layerView->setTrans(gfx::AffineTransform::scale(scale, scale));
    } else {
        layerView->setTrans(model->transform);
    }
    // index counts subviews, not layers, and is cut to the number present so that the insert stays
    // in range. With append it is not used.
    if (append)
        centerView->addSubview(layerView);
    else
        centerView->insertSubview(layerView, std::min(index, centerView->subviews().size()));
    // The constraints tie the view to the canvas, so they are activated only once the view is
    // inside it.
    pinToCanvas(*layerView);
}

void EditCanvas::pinToCanvas(ui::View& view) {
    const auto& centerView = m_uses.views.centerView();
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({view.leadingAnchor().constraintEqualTo(centerView->leadingAnchor()),
                              view.topAnchor().constraintEqualTo(centerView->topAnchor()),
                              view.widthAnchor().constraintEqualTo(centerView->widthAnchor()),
                              view.heightAnchor().constraintEqualTo(centerView->heightAnchor())});
}

void EditCanvas::reloadCanvas(const EditModel& model) {
    // The selection is dropped first, because the view it points at is about to leave the canvas.
    m_uses.views.editOperationView()->setTargetView(nullptr, std::nullopt, true);
    for (const auto& layerView : m_uses.views.renderViews())
        takeOffCanvas(*layerView);
    ui::Transaction::withoutActions([&] {
        if (model.background.colors)
            m_uses.palette.documentColorsShown();
        // The stored points too: a sideways gradient must not come back top to bottom after undo.
        m_uses.views.backgroundView()->setBackground(model.background.image, model.background.colors,
                                                     model.background.locations);
    });
    // Appending in renderData order puts the first layer at the bottom and the last on top.
    for (const auto& layer : model.renderData)
        makeRenderView(layer, 0, true, model.shouldScaleToFit);
    auto& order = m_uses.layerList;
    order.updateSortView(false);
    order.reloadSortView({model.renderData.rbegin(), model.renderData.rend()});
}

void EditCanvas::updateCanvasAspect(bool rescale, double aspect) {
    if (!m_uses.views.centerViewAspect() || !std::isfinite(aspect) || aspect <= 0)
        return;
    if (std::abs(aspect - m_uses.views.centerViewAspect()->multiplier()) < kAspectTolerance)
        return;
    // Read before the constraint changes, since rescaleLayers compares the old size with the new
    // one.
    const gfx::Size before = m_uses.views.centerView()->bounds().size;

    auto& old = *m_uses.views.centerViewAspect();
    // The aspect is the constraint's multiplier, so a new constraint is made with it and takes
    // everything else from the old one, priority and identifier included.
    auto replacement =
        ui::Constraint::create(*old.firstItem(), old.firstAttribute(), old.relation(), old.secondItem().get(),
                               old.secondAttribute(), aspect, old.constant());
    if (!replacement)
        return;
    replacement->setPriority(old.priority());
    replacement->setIdentifier(old.identifier());
    // The old constraint is switched off first, so that two different aspects are not demanded at
    // once.
    old.setActive(false);
    replacement->setActive(true);
    // old refers to the constraint held here until now, so it must not be used after this
    // assignment.
    m_uses.views.centerViewAspect() = replacement;

    // Layout is forced now, so that the bounds read for rescaling are the new ones.
    m_uses.views.rootView()->layoutIfNeeded();
    m_uses.views.centerView()->layoutIfNeeded();
    m_uses.views.backgroundView()->layoutIfNeeded();
    if (rescale)
        rescaleLayers(before, m_uses.views.centerView()->bounds().size);
    m_uses.views.editOperationView()->updateTransform();
}

void EditCanvas::rescaleLayers(gfx::Size from, gfx::Size to) {
    const double before = std::min(from.width, from.height);
    // A canvas without size gives no scale to keep.
    if (before <= 0)
        return;
    // Layers follow the canvas's shorter side: from 300 by 400 to 150 by 400, g is 0.5 and an
    // offset of (40, 20) becomes (20, 10). From 300 by 400 to 400 by 300, g is 1.
    const double g = std::min(to.width, to.height) / before;
    for (const auto& layerView : m_uses.views.renderViews()) {
        const auto& t = layerView->trans();
        const double sx = std::sqrt(t.a * t.a + t.c * t.c);
        const double sy = std::sqrt(t.b * t.b + t.d * t.d);
        const double angle = std::atan2(float(t.b), float(t.a));
        layerView->setTrans(gfx::AffineTransform::scale(g * sx, g * sy)
                                .concatenating(gfx::AffineTransform::rotation(angle))
                                .concatenating(gfx::AffineTransform::translation(g * t.tx, g * t.ty)));
    }
}

// ---- following the document -----------------------------------------------------------------------
// By the kind of step only what it touched, the whole canvas only for the steps that changed it as a whole.

void EditCanvas::followDocument(const EditDocumentChange& change) {
    using Kind = EditDocumentChange::Kind;
    auto& document = m_uses.document;
    const auto& model = document.model();
    const auto& operation = m_uses.views.editOperationView();
    // Matches by the id of the model the view holds now, which may be an object the document has
    // already replaced or removed.
    const auto listed = [&](const EditRenderView& view) {
        const auto& live = view.editRenderModel();
        return live && std::find(change.ids.begin(), change.ids.end(), live->id) != change.ids.end();
    };
    switch (change.kind) {
    case Kind::order:
        // Bringing the views to the front from the bottom layer up leaves them in the document's
        // order: with layers A, B, C the last call puts C on top.
        for (const auto& layer : model.renderData)
            for (const auto& view : m_uses.views.renderViews())
                if (layer && view->editRenderModel() && view->editRenderModel()->id == layer->id)
                    m_uses.views.centerView()->bringSubviewToFront(*view);
        break;
    case Kind::frames:
        // The view's model has to be the same object as the document's layer: restoreFrames writes
        // the transform into that object, and it is read back here through the view.
        for (const auto& view : m_uses.views.renderViews())
            if (listed(*view))
                view->setTrans(view->editRenderModel()->transform);
        operation->updateTransform();
        break;
    case Kind::inserted:
        // Without an id the snapshot did not hold the layer, so nothing was inserted and
        // change.index must not be used.
        if (!change.ids.empty())
            makeRenderView(model.renderData[change.index], subviewIndexForLayer(change.index), false, false);
        operation->updateTransform();
        break;
    case Kind::removed: {
        for (const auto& view : m_uses.views.renderViews())
            if (listed(*view))
                takeOffCanvas(*view);
        // After the removal has taken effect.
        auto alive = m_uses.screen.lifetime();
        // The block may run after the screen has gone, so it touches this only while the lifetime
        // can still be locked.
        core::DispatchQueue::main().async([alive, this] {
            if (auto keep = alive.lock())
                m_uses.views.editOperationView()->updateTransform();
        });
        break;
    }
    case Kind::whole:
        // The aspect comes first, because reloadCanvas takes the frames of the new views from the
        // canvas bounds.
        updateCanvasAspect(true, model.resize.aspect());
        reloadCanvas(model);
        operation->updateTransform();
        break;
    case Kind::layers:
        for (const auto& view : m_uses.views.renderViews())
            if (listed(*view)) {
                // The document has put a copy in the layer's place, so the view must be given the
                // new object. The index is used without a check because the listed ids were taken
                // from layers in renderData.
                const auto index = document.indexOf(view->editRenderModel()->id);
                view->setRenderModel(model.renderData[*index]);
                addReplaceIndicator(view);
            }
        operation->updateTransform();
        break;
    }
    // reloadCanvas has already filled the list for a whole change, and a frame step leaves the
    // layers and their order as they were.
    if (change.kind != Kind::whole && change.kind != Kind::frames)
        m_uses.layerList.reloadSortView(document.layersTopFirst());
    // The layer bar's move tools depend on where the selected layer now sits.
    if (auto selected = operation->targetView())
        m_uses.layerBar.refillLayerBar(selected);
}

// Called when the document already holds the new layer but no view shows it, so the view at
// layerIndex belongs to the layer that will sit directly above. With A and B shown, a layer
// inserted at 1 takes B's position and B moves up; at 2 it goes right after B. The position is
// looked up among the subviews, because it need not equal the layer index.
std::size_t EditCanvas::subviewIndexForLayer(std::size_t layerIndex) const {
    const auto views = m_uses.views.renderViews();
    const auto& subviews = m_uses.views.centerView()->subviews();
    const auto position = [&](const std::shared_ptr<EditRenderView>& view) {
        return std::size_t(std::find(subviews.begin(), subviews.end(), view) - subviews.begin());
    };
    if (layerIndex < views.size())
        return position(views[layerIndex]);
    return views.empty() ? subviews.size() : position(views.back()) + 1;
}

// The document swaps in fresh copies from the current record and returns the ids that the record
// does not hold. Views of those are taken off and the selection is dropped; the others get their
// new model by id.
void EditCanvas::restoreCurrentRecord() {
    auto& document = m_uses.document;
    const auto gone = document.restoreCurrentRecord();
    const auto& model = document.model();
    for (const auto& view : m_uses.views.renderViews()) {
        const auto& live = view->editRenderModel();
        if (!live || std::find(gone.begin(), gone.end(), live->id) != gone.end()) {
            takeOffCanvas(*view);
            m_uses.views.editOperationView()->setTargetView(nullptr, std::nullopt, true);
            continue;
        }
        if (const auto index = document.indexOf(live->id)) {
            view->setRenderModel(model.renderData[*index]);
            addReplaceIndicator(view);
        }
    }
    m_uses.views.editOperationView()->updateTransform();
    m_uses.layerList.reloadSortView(document.layersTopFirst());
}

void EditCanvas::addReplaceIndicator(const std::shared_ptr<EditRenderView>& view) {
    auto layer = std::dynamic_pointer_cast<CutoutImageRenderView>(view);
    if (!layer)
        return;
    const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(layer->editRenderModel());
    // The same condition as isReplaceable, by which the view hides the bubble; the two have to
    // stay alike.
    const bool placeholder =
        model && model->canReplace && model->cutoutModel && model->cutoutModel->isTemplate;
    if (!placeholder) {
        if (auto bubble = layer->replaceIndicatorView())
            bubble->removeFromSuperview();
        return;
    }
    // A layer has one bubble at most, so repeated calls keep the one it has.
    if (layer->replaceIndicatorView())
        return;
    auto bubble = ui::make<ModelReplaceIndicatorView>();
    bubble->targetView = layer;
    auto alive = m_uses.screen.lifetime();
    bubble->shouldReplaceModel = [alive, this](std::shared_ptr<CutoutImageRenderView> target) {
        if (auto keep = alive.lock())
            m_uses.selection.replaceLayer(target);
    };
    // The layer keeps only a weak reference to the bubble, so it is this container that holds it.
    if (m_uses.views.modelReplaceButtonView())
        m_uses.views.modelReplaceButtonView()->addSubview(bubble);
    layer->setReplaceIndicatorView(bubble);
}

// The bubble is not a subview of the layer view, so it has to be removed separately or it would
// stay on screen.
void EditCanvas::takeOffCanvas(EditRenderView& view) {
    if (auto* cutoutView = dynamic_cast<CutoutImageRenderView*>(&view))
        if (auto bubble = cutoutView->replaceIndicatorView())
            bubble->removeFromSuperview();
    view.removeFromSuperview();
}

std::optional<std::size_t>
EditCanvas::indexOfRenderView(const EditRenderView& view,
                              const std::vector<std::shared_ptr<EditRenderView>>& views) {
    // Compares addresses, so a copy of a view is not found even though it has the same id.
    const auto found = std::find_if(views.begin(), views.end(),
                                    [&](const auto& candidate) { return candidate.get() == &view; });
    if (found == views.end())
        return std::nullopt;
    return std::size_t(found - views.begin());
}

} // namespace editor
