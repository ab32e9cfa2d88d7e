// The editor's side of the selection frame and the actions of the layers' corner buttons: selecting,
// moving, deleting, replacing, cutting out again, editing text and mirroring.
#include <editor/LayerActions.h>

#include <editor/EditCanvas.h>
#include <editor/EditDocument.h>
#include <editor/EditorScreen.h>
#include <editor/EditorTools.h>
#include <editor/EditorViews.h>
#include <editor/LayerBar.h>
#include <editor/LayerList.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditImageRenderView.h>
#include <editor/EditOperationButton.h>
#include <editor/EditOperationView.h>
#include <editor/EditorRoutes.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <panels/EditBackgroundView.h>
#include <panels/LayerSettingPanel.h>

#include <cutout/CutoutStyleModel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/Grid3X3.h>

#include <core/DispatchQueue.h>
#include <ui/NavigationController.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace editor {

namespace {

using State = ui::GestureRecognizer::State;

// A replaced cartoon subject is refitted into this share of the canvas.
constexpr double kReplaceFitShare = 0.7;
// The photo picker's sample set for replacing a subject (the cartoon samples).
constexpr int kCartoonSampleType = 2;

// The ids a document record names as changed: one for a view with a model, an empty list
// otherwise.
std::vector<std::string> idsOf(const EditRenderView& view) {
    if (const auto& model = view.editRenderModel())
        return {model->id};
    return {};
}

// True while the layer still shows the template's own picture and may be replaced. A missing model
// or cutout gives false.
bool isTemplatePlaceholder(const EditRenderView& view) {
    const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(view.editRenderModel());
    return model && model->canReplace && model->cutoutModel && model->cutoutModel->isTemplate;
}

// An empty string counts as blank. The unsigned char parameter matters: isspace is undefined for
// negative char values, which bytes of non-ASCII text can have.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

} // namespace

void LayerActions::setupOperationView() {
    m_uses.views.editOperationView()->setTintColor(foundation::ColorUtilities::mainColor());
    // weak_from_this() is empty until a shared_ptr owns this object, so this can't run from the
    // constructor; the view would then report to nobody.
    m_uses.views.editOperationView()->delegate = weak_from_this();
}

// Chooses the four button slots by the layer's class, and nullopt means a selection without
// buttons. With two photos on the canvas a photo gets cutout, delete, mirror and an empty slot;
// with one, the delete slot is empty too.
std::optional<ActionViewOptions>
LayerActions::makeOperationButtons(const std::shared_ptr<EditRenderView>& view) {
    using Layer = std::shared_ptr<EditRenderView>;
    using Action = std::function<void(const Layer&)>;
    // Buttons outlive this call and capture a raw this, so each press first locks the screen's
    // lifetime. The layer is held weakly, so a button doesn't keep a deleted layer alive.
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<EditRenderView> weakView = view;
    // The helper captures by reference and is used within this call only; the press handler it
    // makes copies what it needs, because it runs later.
    const auto button = [&](const char* image, Action action) {
        return ui::make<EditOperationButton>(image, [alive, this, weakView, action] {
            auto keep = alive.lock();
            auto layer = weakView.lock();
            if (keep && layer)
                action(layer);
        });
    };
    auto remove = button("edit_handle_delete", [this](const Layer& layer) { deleteRenderView(layer); });
    auto textEdit = button("edit_handle_text_edit", [this](const Layer& layer) { editTextLayer(layer); });
    auto copy =
        button("edit_handle_copy", [this](const Layer& layer) { m_uses.tools.duplicateLayer(layer); });
    auto mirror = button("edit_handle_mirror", [this](const Layer& layer) { flipSelectedLayer(layer); });
    auto cutout = button("edit_handle_cutout", [this](const Layer& layer) { cutoutLayer(layer); });

    if (!view)
        return std::nullopt;
    if (std::dynamic_pointer_cast<StickerRenderView>(view))
        return ActionViewOptions{nullptr, remove, mirror, nullptr};
    if (std::dynamic_pointer_cast<CutoutImageRenderView>(view)) {
        // A placeholder loses its buttons while a panel is open; panelDidClose() builds them
        // again.
        if (isTemplatePlaceholder(*view) && m_uses.screen.isPanelOpen())
            return std::nullopt;
        const auto views = m_uses.views.renderViews();
        const auto photos = std::count_if(views.begin(), views.end(), [](const auto& layer) {
            return bool(std::dynamic_pointer_cast<CutoutImageRenderView>(layer));
        });
        // The canvas keeps its last photo.
        return ActionViewOptions{cutout, photos > 1 ? remove : nullptr, mirror, nullptr};
    }
    if (std::dynamic_pointer_cast<TextRenderView>(view))
        return ActionViewOptions{textEdit, remove, copy, nullptr};
    return std::nullopt;
}

void LayerActions::reselect(const std::shared_ptr<EditRenderView>& view) {
    m_uses.views.editOperationView()->setTargetView(view, makeOperationButtons(view), false);
}

// Expects isPanelOpen() to be false already, or a placeholder would be left without buttons again.
// Only the buttons of photos depend on the panel, so for other targets it is enough to update the
// frame's transform.
void LayerActions::panelDidClose() {
    const auto& operation = m_uses.views.editOperationView();
    if (auto target = std::dynamic_pointer_cast<CutoutImageRenderView>(operation->targetView()))
        reselect(target);
    else
        operation->updateTransform();
}

void LayerActions::deleteRenderView(const std::shared_ptr<EditRenderView>& view) {
    if (!view)
        return;
    // The view goes first, so what is refreshed afterwards finds the canvas without it.
    EditCanvas::takeOffCanvas(*view);
    m_uses.layerBar.updateAddPhotoItem();
    // A view without a model has no entry in the document to remove.
    if (const auto model = view->editRenderModel())
        removeElement(*model);
    // Clears the selection, or the frame would stay around a view that has left the canvas.
    m_uses.views.editOperationView()->setTargetView(nullptr, std::nullopt, true);
}

void LayerActions::removeElement(const EditRenderModel& model) {
    // Copied, because the document may hold the last reference to the model; the id must survive
    // while remove() works with it.
    const std::string id = model.id;
    m_uses.document.remove(id);
    m_uses.layerList.reloadSortView(m_uses.document.layersTopFirst());
}

// Selects the next layer under the point, so repeated taps on overlapping layers step through them
// from last to first and round again. The current layer is skipped: a tap that hits nothing else
// counts as a miss and, with no sheet open, clears the selection.
void LayerActions::selectRenderView(gfx::Point point) {
    const auto& editOperationView = m_uses.views.editOperationView();
    m_uses.layerList.updateSortView(true);
    const auto views = m_uses.views.renderViews();
    const std::size_t n = views.size();
    const auto current = editOperationView->targetView();
    std::size_t start = n == 0 ? 0 : n - 1;
    if (current) {
        const auto found = std::find(views.begin(), views.end(), current);
        // Begins just before the current layer. Adding n keeps the unsigned value from going below
        // zero for index 0. With three layers and index 1, start is 3 and the loop visits 0, 2 and
        // 1, the last being the current one. A current view not found in the list leaves the start
        // at the last layer.
        if (found != views.end())
            start = std::size_t(found - views.begin()) + n - 1;
    }
    std::shared_ptr<EditRenderView> selection;
    for (std::size_t i = 0; i < n && !selection; ++i) {
        // i stays below n and start is at least n - 1, so the subtraction can't wrap.
        const auto& candidate = views[(start - i) % n];
        if (candidate == current)
            continue;
        // The point is in the frame view's coordinates and has to be converted for each candidate,
        // since each layer has a transform of its own.
        if (candidate->hitTest(editOperationView->convert(point, candidate.get()), nullptr))
            selection = candidate;
    }

    // Open sheets are still editing their layer, so a miss must not take it away from them.
    const auto panels = m_uses.tools.openLayerSheets();
    if (!selection && !panels.empty())
        return;
    // Moves the open sheets to the new layer. A sheet loads its settings only if it accepts the
    // view, that is, if setDelegateView() returns true.
    if (selection)
        for (const auto& panel : panels)
            if (panel->setDelegateView(selection))
                panel->loadDefaultSetting();
    if (selection)
        editOperationView->setTargetView(selection, makeOperationButtons(selection), true);
    else
        editOperationView->setTargetView(nullptr, std::nullopt, true);
}

// Stores the finished gesture. With a model, the view's transform is committed under the model's
// id; without one, a frame change that names no layer is still recorded.
void LayerActions::didEndTransform(EditRenderView* view) {
    const auto model = view ? view->editRenderModel() : nullptr;
    if (!model) {
        m_uses.document.record(EditRecordType::changeFrame, std::vector<std::string>{});
        return;
    }
    m_uses.document.commitFrame(model->id, view->trans());
}

void LayerActions::didChangeTransformState(EditRenderView* view, State state) {
    // Changed is the single state that counts as moving, so a gesture that ends, fails or is
    // cancelled hides the grid again.
    const bool moving = state == State::Changed;
    if (const auto& grid = m_uses.views.backgroundView()->gridView())
        grid->setHidden(!moving);
    // A null view passes through the cast as null and ends at the check below, after the grid has
    // been updated.
    auto* cutoutView = dynamic_cast<CutoutImageRenderView*>(view);
    if (!cutoutView || !std::dynamic_pointer_cast<CutoutEditRenderModel>(cutoutView->editRenderModel()))
        return;
    // The replace bubble is hidden during the move and comes back only on a placeholder, so a
    // photo already replaced doesn't regain it.
    if (auto bubble = cutoutView->replaceIndicatorView())
        bubble->setHidden(moving || !isTemplatePlaceholder(*cutoutView));
}

// Ignores its argument and reads the target from the frame view, so the layer bar follows the
// actual selection, which is null once cleared.
void LayerActions::didChangeTarget(EditRenderView*) {
    m_uses.layerList.updateSortView(false);
    m_uses.layerBar.updateLayerBar(m_uses.views.editOperationView()->targetView());
}

// ---- replace, re-cut, text edit, mirror -----------------------------------------------------------

void LayerActions::replaceLayer(const std::shared_ptr<EditRenderView>& view) {
    if (!view)
        return;
    foundation::EventAnalytics::track(foundation::SelectPhotoClick{"Replace"});
    reselect(view);

    EditorRoutes::PhotoPickerRequest request;
    request.from = m_uses.screen.entry();
    // Layers of other kinds leave the cartoon value unset, and the picker is asked for an ordinary
    // replacement without a refit.
    if (auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(view->editRenderModel()))
        request.cartoon = model->cartoon;
    request.aiCutout = true;
    request.sampleType = kCartoonSampleType;
    // Settled before the picker opens and carried into the completion. Both a missing cartoon
    // value and one of spaces alone mean no refit.
    const bool refit = request.cartoon && !isBlank(*request.cartoon);

    auto& route = EditorRoutes::shared().photoPicker;
    if (!route) {
        EditorRoutes::reportEmpty("photo picker");
        return;
    }
    // The picker may answer after the editor or the layer is gone, so neither is kept alive and
    // both are tested before use.
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<EditRenderView> weakView = view;
    route(m_uses.screen.presenter(), request,
          [alive, this, weakView, refit](std::shared_ptr<gfx::Image> image,
                                         std::shared_ptr<gfx::Image> cutoutImage,
                                         std::shared_ptr<gfx::Image> mask, bool isSample) {
              auto keep = alive.lock();
              // The picture and its cutout are both required; the mask may be missing.
              if (!keep || !image || !cutoutImage)
                  return;
              m_uses.screen.popToEditor();
              cutout::CutoutStyleModel picked(std::move(image), std::move(mask), std::move(cutoutImage));
              picked.isSample = isSample;
              // Applies the picture in a later turn of the main queue, after the pop has been
              // requested. The screen and the layer can disappear in between, so both are locked
              // again.
              core::DispatchQueue::main().async([alive, this, weakView, refit, picked = std::move(picked)] {
                  auto keep = alive.lock();
                  auto layer = std::dynamic_pointer_cast<CutoutImageRenderView>(weakView.lock());
                  if (!keep || !layer)
                      return;
                  layer->replaceCutout(picked, true);
                  if (refit) {
                      // Measured after the replacement, because the scale has to suit the new
                      // picture. A canvas of 1000 by 800 gives a box of 700 by 560. The transform
                      // set from it is a pure scale, so earlier rotation and offset are dropped.
                      const auto canvas = m_uses.views.centerView()->bounds().size;
                      const double scale =
                          layer->fitScale(kReplaceFitShare * canvas.width, kReplaceFitShare * canvas.height);
                      // setTrans writes the model's transform too.
                      layer->setTrans(gfx::AffineTransform::scale(scale, scale));
                      layer->updateRenderFrame();
                  }
                  m_uses.layerList.allowLayerGuide();
                  m_uses.views.editOperationView()->updateTransform();
                  // Recorded last, so the record follows the new picture and any refit.
                  m_uses.document.record(EditRecordType::replace, idsOf(*layer));
              });
          });
}

void LayerActions::cutoutLayer(const std::shared_ptr<EditRenderView>& view) {
    auto layer = std::dynamic_pointer_cast<CutoutImageRenderView>(view);
    const auto model =
        layer ? std::dynamic_pointer_cast<CutoutEditRenderModel>(layer->editRenderModel()) : nullptr;
    // Covers a null view, a layer that isn't a photo and a photo without a cutout: there is
    // nothing to cut again.
    if (!model || !model->cutoutModel)
        return;
    // A copy, so the AI flag set for the cutout screen doesn't reach the layer's model if the user
    // leaves without a result.
    auto source = *model->cutoutModel;
    source.isNeedAi = layer->shouldAICutout();

    auto& route = EditorRoutes::shared().cutoutScreen;
    if (!route) {
        EditorRoutes::reportEmpty("cutout screen");
        return;
    }
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<CutoutImageRenderView> weakView = layer;
    route(m_uses.screen.presenter(), std::move(source),
          [alive, this, weakView](EditorRoutes::Presenter screen, cutout::CutoutStyleModel result) {
              auto keep = alive.lock();
              auto layer = weakView.lock();
              if (!keep || !layer)
                  return;
              const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(layer->editRenderModel());
              // canReplace is read before the call, so a layer cut again remains as replaceable as
              // it was.
              layer->replaceCutout(std::move(result), model && model->canReplace);
              // The model is fetched anew after the replacement, and takes the view's transform so
              // that the two agree when the change is recorded.
              if (const auto& current = layer->editRenderModel())
                  current->transform = layer->trans();
              layer->updateRenderFrame();
              if (screen)
                  screen->dismiss(true);
              // Unlike a replacement, a new cutout ends with nothing selected.
              m_uses.views.editOperationView()->setTargetView(nullptr, std::nullopt, true);
              // The next cutout of this layer then starts with isNeedAi false.
              layer->setShouldAICutout(false);
              m_uses.document.record(EditRecordType::cutout, idsOf(*layer));
          });
}

void LayerActions::editTextLayer(const std::shared_ptr<EditRenderView>& view) {
    auto layer = std::dynamic_pointer_cast<TextRenderView>(view);
    if (!layer)
        return;
    std::optional<text::TextModel> model;
    double renderWidth = 0;
    // Without render data the model stays empty, and the default text screen then ignores the
    // width and starts from its own defaults.
    if (auto textModel = std::dynamic_pointer_cast<TextRenderModel>(layer->editRenderModel())) {
        if (textModel->renderData)
            model = textModel->renderData->data;
        // The used width of the laid-out text with its padding on both sides.
        renderWidth = textModel->textSize().width;
    }

    auto& route = EditorRoutes::shared().textScreen;
    if (!route) {
        EditorRoutes::reportEmpty("text screen");
        return;
    }
    auto alive = m_uses.screen.lifetime();
    std::weak_ptr<TextRenderView> weakView = layer;
    route(m_uses.screen.presenter(), std::move(model), renderWidth,
          [alive, this, weakView](text::TextModel edited) {
              auto keep = alive.lock();
              auto layer = weakView.lock();
              if (!keep || !layer)
                  return;
              layer->update(edited);
              // The edited text may have another size, so the frame and its buttons are set again
              // for the layer.
              reselect(layer);
              m_uses.document.record(EditRecordType::editText, idsOf(*layer));
          });
}

// Toggles the mirroring of image layers; other kinds, text among them, and null are ignored.
void LayerActions::flipSelectedLayer(const std::shared_ptr<EditRenderView>& view) {
    auto layer = std::dynamic_pointer_cast<EditImageRenderView>(view);
    if (!layer)
        return;
    const auto& model = layer->editRenderModel();
    // The new state derives from the model's, so two presses restore the picture. A layer without
    // a model is set to mirrored each time.
    layer->setIsFlip(model ? !model->isFlip : true);
    m_uses.document.record(EditRecordType::mirror, idsOf(*layer));
}

} // namespace editor
