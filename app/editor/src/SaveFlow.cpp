/*
 * Takes the editor's picture from the save button to the save page. A save logs the click, may
 * show the resolution menu instead on the first use, then snapshots the document on the calling
 * thread and renders it on a background queue. The result returns to the main queue, where the
 * spinner goes, the next buffer is prepared and the save page opens. One flag keeps exports from
 * overlapping, and a weak lifetime token guards the callbacks against a closed editor.
 */
#include <editor/SaveFlow.h>

#include <editor/CompositionSnapshot.h>
#include <editor/EditDocument.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/ExportBufferPool.h>
#include <editor/LayerList.h>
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

SaveFlow::SaveFlow(Uses uses) : m_uses(uses), m_exportBuffers(std::make_shared<ExportBufferPool>()) {}

SaveFlow::~SaveFlow() = default;

void SaveFlow::prepareExport() {
    const auto& document = m_uses.document.model();
    const double height = document.resolution;
    m_exportBuffers->prepare(ExportBufferPool::bytesFor(document.resize.aspect() * height, height),
                             [](std::function<void()> job) { exportQueue().async(std::move(job)); });
}

void SaveFlow::logSaveEvents() {
    const auto& background = m_uses.views.backgroundView();
    SaveReport::send(m_uses.document.model(), background ? background->imageView()->image() : nullptr,
                     dispatchEditEvents);
}

void SaveFlow::showResolutionMenu(ui::Button& sender) {
    m_uses.layerList.updateSortView(true);
    auto& route = EditorRoutes::shared().resolutionMenu;
    if (!route) {
        EditorRoutes::reportEmpty("export-size menu");
        return;
    }
    auto alive = m_uses.screen.lifetime();
    // The menu may outlive the editor, so the token is locked before the document is touched.
    route(sender.sharedAs<ui::View>(), m_uses.screen.presenter(), [alive, this](double height) {
        if (auto keep = alive.lock()) {
            m_uses.document.setExportHeight(height);
            prepareExport();
        }
    });
}

// Returns true only on the first call, which tells saveContent to stop: the user sees the menu and
// has to press save again. A missing stored value counts as not yet shown.
bool SaveFlow::showResolutionHintIfNeeded(const std::shared_ptr<ui::View>& anchor) {
    auto& defaults = core::UserDefaults::standard();
    if (defaults.boolForKey(kHasShowResolution).value_or(false))
        return false;
    // Stored before the menu opens and whatever the anchor is, so the hint cannot hold up a second
    // save.
    defaults.setBool(kHasShowResolution, true);
    if (auto* button = dynamic_cast<ui::Button*>(anchor.get()))
        showResolutionMenu(*button);
    return true;
}

// The largest centred rectangle of the given aspect, in pixels (points times scale). For 400 x 300
// points at scale 2, aspect 1 gives {100, 0, 600, 600} and aspect 2 gives {0, 100, 800, 400}. The
// height and aspect must be above zero.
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
    // Written as a negation so that a NaN aspect is turned away too. Here, and when the crop
    // fails, the image comes back uncropped.
    if (!image || !(aspect > 0) || image->size().height <= 0)
        return image;
    auto cropped = image->cropped(backgroundCropRect(image->size(), image->scale(), aspect));
    if (!cropped)
        return image;
    return cropped->withScale(image->scale(), image->orientation());
}

void SaveFlow::saveContent(ui::Button&) {
    using namespace foundation;
    m_uses.layerList.updateSortView(true);
    // The click is tracked before the checks below, so a press that only opens the menu or meets a
    // running export still counts. A missing entry counts as create.
    switch (m_uses.screen.entry().value_or(OperationEntry::create)) {
    case OperationEntry::create:
        EventAnalytics::track(SaveClick{"Create_Save"});
        break;
    case OperationEntry::canvas:
        EventAnalytics::track(SaveClick{"Canvas_Save"});
        break;
    case OperationEntry::template_:
        if (const auto* item = std::get_if<materials::TemplateListItemModel>(&m_uses.screen.input());
            item && item->name)
            EventAnalytics::track(SaveFeatureTemplate{*item->name});
        EventAnalytics::track(
            SaveClick{isCartoonTemplate(m_uses.screen.input()) ? "Cartoon_Save" : "Template_Save"});
        break;
    default:
        break;
    }
    if (showResolutionHintIfNeeded(m_uses.views.resolutionMenuView()))
        return;
    if (m_isExporting)
        return;

    // The picture is drawn on another thread from a snapshot of the document, so the screen goes on
    // answering meanwhile; a spinner shows until the save page opens.
    m_isExporting = true;
    auto loading = ui::make<help::CircleLoadingView>(gfx::Rect{0, 0, kExportSpinnerSide, kExportSpinnerSide});
    loading->setCenter(m_uses.views.rootView()->bounds().center());
    m_uses.views.rootView()->addSubview(loading);
    loading->startAnimation();
    m_exportSpinner = loading;
    // Taken before the job is queued, so later edits do not reach the picture being drawn.
    auto snapshot =
        CompositionSnapshot::of(m_uses.document.model(), m_uses.views.centerView()->bounds().size);
    auto alive = m_uses.screen.lifetime();
    // The job holds its own share of the buffer pool, so the pool outlives this object if the
    // editor closes. Until the main queue is reached, it works only on what it captured.
    exportQueue().async([alive, this, snapshot = std::move(snapshot), buffers = m_exportBuffers] {
        auto image = renderComposition(snapshot, croppedBackground(snapshot.backgroundImage, snapshot.aspect),
                                       buffers.get());
        core::DispatchQueue::main().async([alive, this, image = std::move(image)]() mutable {
            if (auto keep = alive.lock())
                exportFinished(std::move(image));
        });
    });
}

core::DispatchQueue SaveFlow::exportQueue() {
    return core::DispatchQueue::global();
}

void SaveFlow::exportFinished(std::shared_ptr<gfx::Image> image) {
    using namespace foundation;
    // Reset before any early return, so the user can try again after a failed render.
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
    route(m_uses.screen.presenter(),
          EditorRoutes::SaveRequest{std::move(image), m_uses.screen.entry(),
                                    isCartoonTemplate(m_uses.screen.input()), m_uses.screen.input()});
    // Reached only once the save page has been asked for; a failed render or an unset route leaves
    // the document unmarked and sends no save events.
    m_uses.document.markSaved();
    logSaveEvents();
    EventAnalytics::track(NewUser{"Save"});
}

} // namespace editor
