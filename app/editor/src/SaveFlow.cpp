#include <editor/SaveFlow.h>

#include <editor/CompositionSnapshot.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/ExportBufferPool.h>
#include <editor/LayerOrder.h>
#include <editor/RenderComposition.h>
#include <editor/SaveReport.h>

#include <materials/Template/TemplateListItemModel.h>

#include <panels/EditBackgroundView.h>

#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <help/CircleLoadingView.h>

#include <core/Logger.h>
#include <core/UserDefaults.h>
#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/ImageView.h>

namespace editor {

namespace {

constexpr const char* kHasShowResolution = "kHasShowResolution";
constexpr double kExportSpinnerSide = 40;

} // namespace

SaveFlow::SaveFlow(EditViewController& editor)
    : m_editor(editor), m_exportBuffers(std::make_shared<ExportBufferPool>()) {}

SaveFlow::~SaveFlow() = default;

void SaveFlow::prepareExport() {
    const auto& document = m_editor.editModel();
    const double height = document.resolution;
    m_exportBuffers->prepare(ExportBufferPool::bytesFor(document.resize.aspect() * height, height),
                             [](std::function<void()> job) { exportQueue().async(std::move(job)); });
}

void SaveFlow::logSaveEvents() {
    const auto& background = m_editor.backgroundView;
    SaveReport::send(m_editor.editModel(), background ? background->imageView()->image() : nullptr,
                     dispatchEditEvents);
}

void SaveFlow::showResolutionMenu(ui::Button& sender) {
    m_editor.layerOrder().updateSortView(true);
    auto& route = EditorRoutes::shared().resolutionMenu;
    if (!route) {
        EditorRoutes::reportEmpty("export-size menu");
        return;
    }
    std::weak_ptr<EditViewController> weak = m_editor.weakAs<EditViewController>();
    route(sender.sharedAs<ui::View>(), m_editor.sharedAs<EditViewController>(), [weak](double height) {
        if (auto self = weak.lock()) {
            self->editModel().resolution = height;
            self->saveFlow().prepareExport();
        }
    });
}

bool SaveFlow::showResolutionHintIfNeeded(const std::shared_ptr<ui::View>& anchor) {
    auto& defaults = core::UserDefaults::standard();
    if (defaults.boolForKey(kHasShowResolution).value_or(false))
        return false;
    defaults.setBool(kHasShowResolution, true);
    if (auto* button = dynamic_cast<ui::Button*>(anchor.get()))
        showResolutionMenu(*button);
    return true;
}

gfx::Rect SaveFlow::backgroundCropRect(gfx::Size size, double scale, double aspect) {
    const double w = size.width;
    const double h = size.height;
    if (aspect < w / h) {
        const double width = aspect * h * scale;
        return {(w * scale - width) * 0.5, 0, width, h * scale};
    }
    const double height = (w / aspect) * scale;
    return {0, (h * scale - height) * 0.5, w * scale, height};
}

std::shared_ptr<gfx::Image> SaveFlow::croppedBackground(const std::shared_ptr<gfx::Image>& image,
                                                        double aspect) {
    if (!image || !(aspect > 0) || image->size().height <= 0)
        return image;
    auto cropped = image->cropped(backgroundCropRect(image->size(), image->scale(), aspect));
    if (!cropped)
        return image;
    return cropped->withScale(image->scale(), image->orientation());
}

void SaveFlow::saveContent(ui::Button&) {
    using namespace foundation;
    auto& editor = m_editor;
    editor.layerOrder().updateSortView(true);
    switch (editor.from.value_or(OperationEntry::create)) {
    case OperationEntry::create:
        EventAnalytics::track(SaveClick{"Create_Save"});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(SaveClick{"Canvas_Save"});
        break;
    case OperationEntry::template_:
        if (const auto* item = std::get_if<materials::TemplateListItemModel>(&editor.defaultData);
            item && item->name)
            EventAnalytics::track(SaveFeatureTemplate{*item->name});
        EventAnalytics::track(
            SaveClick{isCartoonTemplate(editor.defaultData) ? "Cartoon_Save" : "Template_Save"});
        break;
    default:
        break;
    }
    if (showResolutionHintIfNeeded(editor.resolutionMenuView))
        return;
    if (m_isExporting)
        return;

    // The picture is drawn on another thread from a snapshot of the document, so the screen goes on
    // answering meanwhile; a spinner shows until the save page opens.
    m_isExporting = true;
    auto loading = ui::make<help::CircleLoadingView>(gfx::Rect{0, 0, kExportSpinnerSide, kExportSpinnerSide});
    loading->setCenter(editor.view()->bounds().center());
    editor.view()->addSubview(loading);
    loading->startAnimation();
    m_exportSpinner = loading;
    auto snapshot = CompositionSnapshot::of(editor.editModel(), editor.centerView->bounds().size);
    std::weak_ptr<EditViewController> weak = editor.weakAs<EditViewController>();
    exportQueue().async([weak, snapshot = std::move(snapshot), buffers = m_exportBuffers] {
        auto image = renderComposition(snapshot, croppedBackground(snapshot.backgroundImage, snapshot.aspect),
                                       buffers.get());
        core::DispatchQueue::main().async([weak, image = std::move(image)]() mutable {
            if (auto self = weak.lock())
                self->saveFlow().exportFinished(std::move(image));
        });
    });
}

core::DispatchQueue SaveFlow::exportQueue() {
    return core::DispatchQueue::global();
}

void SaveFlow::exportFinished(std::shared_ptr<gfx::Image> image) {
    using namespace foundation;
    m_isExporting = false;
    if (auto spinner = m_exportSpinner.lock())
        spinner->removeFromSuperview();
    // The picture took the buffer: the next one is made while the save page shows.
    prepareExport();
    if (!image) {
        core::Logger::error("editor: the composition could not be rendered; nothing is saved");
        return;
    }
    auto& route = EditorRoutes::shared().savePage;
    if (!route) {
        EditorRoutes::reportEmpty("save page");
        return;
    }
    auto& editor = m_editor;
    route(editor.sharedAs<EditViewController>(),
          EditorRoutes::SaveRequest{std::move(image), editor.from, isCartoonTemplate(editor.defaultData),
                                    toAny(editor.defaultData)});
    editor.document().markSaved();
    logSaveEvents();
    EventAnalytics::track(NewUser{"Save"});
}

} // namespace editor
