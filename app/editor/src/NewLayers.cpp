// Adding layers to the canvas: a duplicate of the selected layer, a new text, sticker or photo. Each lands
// at its place and size, is selected and goes into the document with one step.
#include <editor/NewLayers.h>

#include <editor/EditCanvas.h>
#include <editor/EditToolBars.h>
#include <editor/EditViewController.h>
#include <editor/LayerActions.h>
#include <editor/LayerOrder.h>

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

void NewLayers::insertModel(const std::shared_ptr<EditRenderModel>& model, std::optional<std::size_t> index) {
    if (!model)
        return;
    m_editor.document().insert(model, index);
    m_editor.layerOrder().reloadSortView(m_editor.document().layersTopFirst());
}

void NewLayers::placeNewLayer(const std::shared_ptr<EditRenderView>& view) {
    const auto& layers = m_editor.editModel().renderData;
    // Directly above the topmost template subject, under the template's upper layers; else on top.
    std::optional<std::size_t> subject;
    for (std::size_t i = layers.size(); i-- > 0;) {
        const auto model = std::dynamic_pointer_cast<CutoutEditRenderModel>(layers[i]);
        if (model && model->isInitFromTemplate) {
            subject = i;
            break;
        }
    }
    auto& canvas = m_editor.canvas();
    if (subject)
        m_editor.centerView->insertSubview(view, canvas.subviewIndexForLayer(*subject + 1));
    else
        m_editor.centerView->addSubview(view);
    canvas.pinToCanvas(*view);
}

void NewLayers::fitNewLayer(EditRenderView& view) {
    const auto canvas = m_editor.centerView->bounds().size;
    const double scale = view.fitScale(kAddFitShare * canvas.width, kAddFitShare * canvas.height);
    view.setTrans(gfx::AffineTransform::scale(scale, scale));
    if (const auto& model = view.editRenderModel())
        model->transform = view.trans();
}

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
    m_editor.centerView->insertSubview(copy, *view, true);
    m_editor.canvas().pinToCanvas(*copy);
    m_editor.centerView->layoutIfNeeded();
    copy->setTrans(
        view->trans().concatenating(gfx::AffineTransform::translation(kDuplicateOffset, kDuplicateOffset)));
    if (const auto& model = copy->editRenderModel())
        model->transform = copy->trans();
    if (std::dynamic_pointer_cast<CutoutImageRenderView>(copy)) {
        m_editor.canvas().addReplaceIndicator(copy);
        m_editor.toolBars().updateAddPhotoItem();
    }
    m_editor.layerActions().reselect(copy);
    if (const auto model = copy->editRenderModel())
        insertModel(model, EditCanvas::indexOfRenderView(*copy, m_editor.renderViews()));
}

std::shared_ptr<TextRenderView> NewLayers::addTextLayer(const std::optional<text::TextModel>& text) {
    if (!text)
        return nullptr;
    auto model = std::make_shared<TextRenderModel>();
    model->renderData.emplace(*text);
    model->renderImage();
    auto view = ui::make<TextRenderView>(m_editor.centerView->bounds());
    view->setBackgroundColor(gfx::Color::clear());
    view->setRenderModel(model);
    view->setTrans(gfx::AffineTransform::identity());
    model->transform = gfx::AffineTransform::identity();
    view->setNeedsDisplay();
    view->updateRenderFrame();
    placeNewLayer(view);
    m_editor.layerActions().reselect(view);
    return view;
}

std::shared_ptr<StickerRenderView> NewLayers::addStickerLayer(const std::shared_ptr<gfx::Image>& image,
                                                              const std::optional<std::string>& name) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0)
        return nullptr;
    StickerImageModel sticker{core::UUID().uuidString(), image->withScale(1, gfx::Image::Orientation::Up),
                              name};
    auto model = std::make_shared<StickerRenderModel>(std::move(sticker));
    auto view = ui::make<StickerRenderView>(m_editor.centerView->bounds());
    view->setRenderModel(model);
    fitNewLayer(*view);
    view->updateRenderFrame();
    placeNewLayer(view);
    m_editor.layerActions().reselect(view);
    return view;
}

std::shared_ptr<CutoutImageRenderView> NewLayers::addCutoutLayer(const cutout::CutoutStyleModel& source,
                                                                 bool select) {
    auto model = std::make_shared<CutoutEditRenderModel>(source, false);
    auto view = ui::make<CutoutImageRenderView>(model, m_editor.centerView->bounds());
    fitNewLayer(*view);
    view->updateRenderFrame();
    placeNewLayer(view);
    if (select)
        m_editor.layerActions().reselect(view);
    m_editor.toolBars().updateAddPhotoItem();
    return view;
}

void NewLayers::addText() {
    if (const auto& sortView = m_editor.layerOrder().sortView)
        sortView->collapseMenu();
    auto& route = EditorRoutes::shared().textScreen;
    if (!route) {
        EditorRoutes::reportEmpty("text screen");
        return;
    }
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    route(m_editor.sharedAs<EditViewController>(), std::nullopt, 0, [weakSelf](text::TextModel text) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto& layers = self->newLayers();
        auto view = layers.addTextLayer(text);
        if (view && view->editRenderModel())
            layers.insertModel(view->editRenderModel(),
                               EditCanvas::indexOfRenderView(*view, self->renderViews()));
    });
}

void NewLayers::addSticker() {
    if (const auto& sortView = m_editor.layerOrder().sortView)
        sortView->collapseMenu();
    auto& route = EditorRoutes::shared().stickerPicker;
    if (!route) {
        EditorRoutes::reportEmpty("sticker picker");
        return;
    }
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    route(m_editor.sharedAs<EditViewController>(), stickerSelectSection,
          [weakSelf](StickerImageModel sticker, int section) {
              auto self = weakSelf.lock();
              if (!self)
                  return;
              auto& layers = self->newLayers();
              layers.stickerSelectSection = section;
              auto view = layers.addStickerLayer(sticker.image, sticker.name);
              if (view && view->editRenderModel())
                  layers.insertModel(view->editRenderModel(),
                                     EditCanvas::indexOfRenderView(*view, self->renderViews()));
          });
}

void NewLayers::addPhoto() {
    if (const auto& sortView = m_editor.layerOrder().sortView)
        sortView->collapseMenu();
    auto& route = EditorRoutes::shared().photoPicker;
    if (!route) {
        EditorRoutes::reportEmpty("photo picker");
        return;
    }
    EditorRoutes::PhotoPickerRequest request;
    request.from = m_editor.from;
    request.sampleType = kNormalSampleType;
    std::weak_ptr<EditViewController> weakSelf = m_editor.weakAs<EditViewController>();
    route(m_editor.sharedAs<EditViewController>(), request,
          [weakSelf](std::shared_ptr<gfx::Image> image, std::shared_ptr<gfx::Image>,
                     std::shared_ptr<gfx::Image>, bool isSample) {
              auto self = weakSelf.lock();
              if (!self || !image)
                  return;
              // The whole photo: its subject is cut out on the cutout screen later.
              cutout::CutoutStyleModel source(std::move(image), nullptr, nullptr);
              source.isSample = isSample;
              auto& layers = self->newLayers();
              auto view = layers.addCutoutLayer(source, true);
              view->setShouldAICutout(true);
              if (view->editRenderModel())
                  layers.insertModel(view->editRenderModel(),
                                     EditCanvas::indexOfRenderView(*view, self->renderViews()));
              if (auto* navigation = self->navigationController())
                  navigation->popToViewController(*self, true);
          });
}

} // namespace editor
