// Adding layers to the canvas: a duplicate of the selected layer, a new text, sticker or photo. Each lands
// at its place and size, is selected and goes into the document with one step.
#include <editor/NewLayers.h>

#include <editor/CanvasLayers.h>
#include <editor/EditCanvas.h>
#include <editor/EditDocument.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/LayerBar.h>
#include <editor/LayerList.h>
#include <editor/LayerSelection.h>

#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditOperationView.h>
#include <editor/EditSortView.h>
#include <editor/EditorRoutes.h>
#include <editor/StickerImageModel.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <cutout/CutoutStyleModel.h>
#include <text/TextModel.h>

#include <core/UUID.h>
#include <gfx/Image.h>
#include <ui/NavigationController.h>

#include <algorithm>

namespace editor {

namespace {

// A new sticker or photo fits into this share of the canvas.
constexpr double kAddFitShare = 0.6;
// A duplicate stands this far right of and below its original, in canvas points.
constexpr double kDuplicateOffset = 4;
// The photo picker's sample set for a new photo layer (the plain samples).
constexpr int kNormalSampleType = 1;

} // namespace

// The document changes first, because the layer list is rebuilt from the document's own order. A
// null model changes nothing.
void NewLayers::insertModel(const std::shared_ptr<EditRenderModel>& model, std::optional<std::size_t> index) {
    if (!model)
        return;
    m_uses.document.insert(model, index);
    m_uses.layerList.reloadSortView(m_uses.document.layersTopFirst());
}

// Only puts the view on the canvas; the caller adds the model to the document afterwards, with an
// index taken from the resulting view order.
void NewLayers::placeNewLayer(const std::shared_ptr<EditRenderView>& view) {
    const auto& layers = m_uses.document.model().renderData;
    // Directly above the topmost template subject, under the template's upper layers; else on top.
    std::optional<std::size_t> subject;
    // Scans from the end, so the topmost match wins. With layers {photo, template subject, text}
    // it stops at i = 1, and the new view takes the subview index of layer 2, between the subject
    // and the text. The test comes before the decrement, so the unsigned index is safe on an empty
    // list.
    for (std::size_t i = layers.size(); i-- > 0;) {
        const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(layers[i]);
        if (model && model->isInitFromTemplate) {
            subject = i;
            break;
        }
    }
    auto& canvas = m_uses.canvas;
    if (subject)
        m_uses.views.centerView()->insertSubview(view, canvas.subviewIndexForLayer(*subject + 1));
    else
        m_uses.views.centerView()->addSubview(view);
    canvas.pinToCanvas(*view);
}

// Scales the view to fit a box of 0.6 of the canvas in both directions: on a 300 x 400 canvas the
// box is 180 x 240. The transform is written to the model too, so view and model agree; the view
// therefore needs its model set before this call.
void NewLayers::fitNewLayer(EditRenderView& view) {
    const auto canvas = m_uses.views.centerView()->bounds().size;
    const double scale = view.fitScale(kAddFitShare * canvas.width, kAddFitShare * canvas.height);
    view.setTrans(gfx::AffineTransform::scale(scale, scale));
    if (const auto& model = view.editRenderModel())
        model->transform = view.trans();
}

// Copies a layer that is on the canvas; the original must have a superview because the copy is
// inserted relative to it. A view that is neither photo, sticker nor text leaves the copy null,
// and nothing happens.
void NewLayers::duplicateLayer(const std::shared_ptr<EditRenderView>& view) {
    if (!view || !view->superview())
        return;
    std::shared_ptr<EditRenderView> copy;
    if (auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(view))
        copy = photo->copy();
    else if (auto sticker = std::dynamic_pointer_cast<StickerRenderView>(view))
        copy = sticker->copy();
    else if (auto text = std::dynamic_pointer_cast<TextRenderView>(view))
        copy = text->copy();
    if (!copy)
        return;
    m_uses.views.centerView()->insertSubview(copy, *view, true);
    m_uses.canvas.pinToCanvas(*copy);
    m_uses.views.centerView()->layoutIfNeeded();
    // The offset is concatenated after the original's transform, so it stays 4 points right and
    // down however far the layer is scaled or rotated.
    copy->setTrans(
        view->trans().concatenating(gfx::AffineTransform::translation(kDuplicateOffset, kDuplicateOffset)));
    if (const auto& model = copy->editRenderModel())
        model->transform = copy->trans();
    // Only photo layers carry a replace indicator, and only they affect the layer bar's add-photo
    // item.
    if (std::dynamic_pointer_cast<CutoutImageRenderView>(copy)) {
        m_uses.canvas.addReplaceIndicator(copy);
        m_uses.layerBar.updateAddPhotoItem();
    }
    // The index for insertModel is read from the views on the canvas, so the copy must already be
    // in the view tree by then.
    m_uses.selection.reselect(copy);
    if (const auto model = copy->editRenderModel())
        insertModel(model, EditCanvas::indexOfRenderView(*copy, m_uses.views.renderViews()));
}

// Builds, places and selects a text layer without adding its model to the document; that is left
// to the caller. Without a text it returns null and the canvas stays as it was.
std::shared_ptr<TextRenderView> NewLayers::addTextLayer(const std::optional<text::TextModel>& text) {
    if (!text)
        return nullptr;
    auto model = std::make_shared<TextRenderModel>();
    model->renderData.emplace(*text);
    // The text is rendered in the model before the view receives that model.
    model->renderImage();
    auto view = ui::make<TextRenderView>(m_uses.views.centerView()->bounds());
    view->setBackgroundColor(gfx::Color::clear());
    view->setRenderModel(model);
    // Unlike a sticker or photo, a text is not fitted to a share of the canvas: view and model
    // both start at the identity transform.
    view->setTrans(gfx::AffineTransform::identity());
    model->transform = gfx::AffineTransform::identity();
    view->setNeedsDisplay();
    view->updateRenderFrame();
    placeNewLayer(view);
    m_uses.selection.reselect(view);
    return view;
}

// Returns null for a missing image or one without pixels, so callers must check the result. As
// with a text, the caller adds the model to the document.
std::shared_ptr<StickerRenderView> NewLayers::addStickerLayer(const std::shared_ptr<gfx::Image>& image,
                                                              const std::optional<std::string>& name) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0)
        return nullptr;
    // Each added sticker gets a fresh identifier, so adding the same picture twice gives two
    // distinct models.
    StickerImageModel sticker{core::UUID().uuidString(), image->withScale(1, gfx::Image::Orientation::Up),
                              name};
    auto model = std::make_shared<StickerRenderModel>(std::move(sticker));
    auto view = ui::make<StickerRenderView>(m_uses.views.centerView()->bounds());
    view->setRenderModel(model);
    // Fitting comes after setRenderModel, because it stores the transform in the view's model.
    fitNewLayer(*view);
    view->updateRenderFrame();
    placeNewLayer(view);
    m_uses.selection.reselect(view);
    return view;
}

// Does not return null, unlike the text and sticker versions. The caller decides whether the new
// photo is selected, and adds the model to the document itself.
std::shared_ptr<CutoutImageRenderView> NewLayers::addCutoutLayer(const cutout::CutoutStyleModel& source,
                                                                 bool select) {
    auto model = std::make_shared<CutoutEditRenderModel>(source, false);
    auto view = ui::make<CutoutImageRenderView>(model, m_uses.views.centerView()->bounds());
    fitNewLayer(*view);
    view->updateRenderFrame();
    placeNewLayer(view);
    if (select)
        m_uses.selection.reselect(view);
    m_uses.layerBar.updateAddPhotoItem();
    return view;
}

// Opens the text screen and adds the layer when that screen delivers a text. An unset route is
// reported and nothing opens.
void NewLayers::addText() {
    m_uses.layerList.collapseLayerList();
    auto& route = EditorRoutes::shared().textScreen;
    if (!route) {
        EditorRoutes::reportEmpty("text screen");
        return;
    }
    // The callback may run after the editor has closed. It locks this weak token before it touches
    // any member, and holds the lock until it is done.
    auto alive = m_uses.screen.lifetime();
    route(m_uses.screen.presenter(), std::nullopt, 0, [alive, this](text::TextModel text) {
        auto keep = alive.lock();
        if (!keep)
            return;
        // The layer is placed first, as its document index is its position among the canvas's
        // render views.
        auto view = addTextLayer(text);
        if (view && view->editRenderModel())
            insertModel(view->editRenderModel(),
                        EditCanvas::indexOfRenderView(*view, m_uses.views.renderViews()));
    });
}

void NewLayers::addSticker() {
    m_uses.layerList.collapseLayerList();
    auto& route = EditorRoutes::shared().stickerPicker;
    if (!route) {
        EditorRoutes::reportEmpty("sticker picker");
        return;
    }
    auto alive = m_uses.screen.lifetime();
    route(m_uses.screen.presenter(), stickerSelectSection,
          [alive, this](StickerImageModel sticker, int section) {
              auto keep = alive.lock();
              if (!keep)
                  return;
              // Remembered even if the sticker turns out to be unusable, so the picker next opens
              // at the section last used.
              stickerSelectSection = section;
              auto view = addStickerLayer(sticker.image, sticker.name);
              if (view && view->editRenderModel())
                  insertModel(view->editRenderModel(),
                              EditCanvas::indexOfRenderView(*view, m_uses.views.renderViews()));
          });
}

// Opens the photo picker and turns the chosen photo into a new, selected layer. The callback uses
// only the first of the three images it receives.
void NewLayers::addPhoto() {
    m_uses.layerList.collapseLayerList();
    auto& route = EditorRoutes::shared().photoPicker;
    if (!route) {
        EditorRoutes::reportEmpty("photo picker");
        return;
    }
    EditorRoutes::PhotoPickerRequest request;
    request.from = m_uses.screen.entry();
    request.sampleType = kNormalSampleType;
    auto alive = m_uses.screen.lifetime();
    route(m_uses.screen.presenter(), request,
          [alive, this](std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image>,
                        std::shared_ptr<gfx::Image>, bool isSample) {
              // Without an image the callback stops here: no layer is added and the editor is not
              // brought back to the front.
              auto keep = alive.lock();
              if (!keep || !image)
                  return;
              // The whole photo: its subject is cut out on the cutout screen later.
              cutout::CutoutStyleModel source(std::move(image), nullptr, nullptr);
              source.isSample = isSample;
              auto view = addCutoutLayer(source, true);
              // Marks the view as still due for an automatic cutout, since the layer starts as the
              // uncut photo.
              view->setShouldAICutout(true);
              if (view->editRenderModel())
                  insertModel(view->editRenderModel(),
                              EditCanvas::indexOfRenderView(*view, m_uses.views.renderViews()));
              // Comes last, so the editor reappears with the layer already placed, selected and in
              // the document.
              m_uses.screen.popToEditor();
          });
}

} // namespace editor
