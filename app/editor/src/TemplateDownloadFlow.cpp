// The editor opened on a template entry: the downloads behind the template's cover, the unpacking of its
// package and the conversion of its document into the first composition.
#include <editor/TemplateDownloadFlow.h>

#include <editor/CanvasLayers.h>
#include <editor/EditDocument.h>
#include <editor/EditorScreen.h>
#include <editor/EditorViews.h>
#include <editor/LayerBar.h>
#include <editor/LayerList.h>

#include <editor/TemplateConverter.h>
#include <editor/TemplateSize.h>

#include <panels/EditBarView.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/Template/DownloadProgressView.h>
#include <materials/Template/TemplateConfig.h>
#include <materials/Template/TemplateDownloadView.h>
#include <materials/Template/TemplateListItemModel.h>

#include <foundation/AppConfig.h>
#include <foundation/ColorUtilities.h>
#include <foundation/FilePath.h>
#include <foundation/ToastUtil.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <gfx/Font.h>
#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace editor {

namespace {

bool isBlank(const std::string& text) {
    // An empty text counts as blank too, since all_of holds for an empty range. Taking unsigned
    // char keeps isspace defined for bytes above 127.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// Width ÷ height of the entry; a square when the list gives no usable ratio.
double ratioAspect(const materials::TemplateListItemModel& item) {
    // A zero height gives infinity or NaN rather than a trap, and both fail the test below.
    const double aspect = item.ratio.width / item.ratio.height;
    if (std::isfinite(aspect) && aspect > 0)
        return aspect;
    core::Logger::error("template " + item.id + ": ratio is not positive; the canvas is square");
    return 1;
}

// The document of an entry without package: its ratio as the size, no layers.
materials::TemplateConfig emptyDocument(const materials::TemplateListItemModel& item) {
    materials::TemplateConfig config;
    // The sides are tested one by one because two negative ones still divide to a positive ratio:
    // -3 / -4 is 0.75.
    const bool usable = std::isfinite(ratioAspect(item)) && item.ratio.width > 0 && item.ratio.height > 0;
    config.width = usable ? item.ratio.width : 1;
    config.height = usable ? item.ratio.height : 1;
    config.name = item.name;
    return config;
}

// Tells the package from fonts and filters by file name alone; didFinishDownload() depends on it
// to know when to start the conversion.
bool isTemplatePackage(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with("assets") && name.ends_with(".zip");
}

} // namespace

const std::shared_ptr<materials::MaterialDownloading>& TemplateDownloadFlow::templateDownloader() {
    // Created on first use, so a downloader set beforehand is the one that gets used.
    if (!m_templateDownloader)
        m_templateDownloader = materials::MaterialDownloader::create();
    return m_templateDownloader;
}

void TemplateDownloadFlow::setTemplateDownloader(std::shared_ptr<materials::MaterialDownloading> downloader) {
    // Belongs before loadTemplate(), which sets the delegate and queues the files on whichever
    // downloader is held at that moment.
    m_templateDownloader = std::move(downloader);
}

void TemplateDownloadFlow::loadTemplateDocument(const materials::TemplateListItemModel& item) {
    const double aspect = ratioAspect(item);
    m_uses.canvas.updateCanvasAspect(true, aspect);
    m_uses.document.setOriginalAspect(aspect);
    loadTemplate(item);
}

void TemplateDownloadFlow::loadTemplate(const materials::TemplateListItemModel& item) {
    auto& downloader = *templateDownloader();
    // weak_from_this() yields an empty pointer unless a shared_ptr owns this flow, and then no
    // download callback would arrive.
    downloader.setDelegate(weak_from_this());

    // The package goes by its list path, so that its local copy lands where localResourceURL() looks.
    const auto& package = item.resourcePath;
    // An entry without a package has nothing to wait for: its empty document is loaded and
    // recorded as the initial state at once.
    if (!package || isBlank(*package)) {
        m_uses.layerList.allowLayerGuide();
        loadTemplateConfig(emptyDocument(item));
        m_uses.document.record(EditRecordType::init);
        return;
    }

    const auto& downloadProgress = m_uses.views.downloadProgress();
    downloadProgress->setAspect(ratioAspect(item));
    const bool dark =
        foundation::AppConfig::shared().appearance() == 2 ||
        m_uses.views.rootView()->traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    downloadProgress->setCoverURL(item.thumbnailURL(dark, false));

    // Once true, the package itself is fetched again even if a local copy exists, because its
    // arrival is what starts the conversion in didFinishDownload().
    bool needsDownload = item.ignoreCache.value_or(false);
    int queued = 0;
    m_queuedFonts.clear();
    for (const auto& font : item.fonts.value_or(std::vector<std::string>{})) {
        const auto local = materials::MaterialDownloader::localFileURL(font);
        // A local font has to register as well as exist; one that does not register falls through
        // and is downloaded again.
        if (local && std::filesystem::is_regular_file(*local) && gfx::Font::registerDownloadedFont(*local))
            continue;
        auto request = materials::MaterialDownloader::resolve(font);
        if (!request)
            continue;
        // The resolved address is kept, not the list path, since didFinishDownload() compares it
        // with the URL it receives.
        m_queuedFonts.push_back(request->url.absoluteString());
        downloader.download(font);
        needsDownload = true;
        ++queued;
    }
    for (const auto& filter : item.filters.value_or(std::vector<std::string>{})) {
        const auto local = materials::MaterialDownloader::localFileURL(filter);
        // Being on disk is enough for a filter, as it needs no registration. An address that does
        // not resolve is skipped, so it is not counted in the bar's steps.
        if ((local && std::filesystem::exists(*local)) || !materials::MaterialDownloader::resolve(filter))
            continue;
        downloader.download(filter);
        needsDownload = true;
        ++queued;
    }

    const auto local = item.localResourceURL();
    if (!needsDownload && local) {
        downloadProgress->setHidden(false);
        auto& bar = *downloadProgress->progress();
        bar.setMaxProgress(1);
        // Nothing waits for this bar: it stops once it has run out.
        bar.setCompletion([] {});
        // The block captures a plain this, so it runs its body just while the screen's lifetime
        // token can still be locked.
        auto alive = m_uses.screen.lifetime();
        core::DispatchQueue::main().async([alive, this, file = *local] {
            if (auto keep = alive.lock()) {
                applyTemplatePackage(file);
                m_uses.views.downloadProgress()->setHidden(true);
            }
        });
        return;
    }
    auto packageRequest = materials::MaterialDownloader::resolve(*package);
    if (!packageRequest) {
        // Refused address: nothing will arrive, so the empty canvas is the first document.
        m_uses.document.record(EditRecordType::init);
        downloadProgress->progress()->halt();
        showDownloadFailed();
        return;
    }
    // Lets didFailDownload() tell a lost package, which stops the bar, from a lost font or filter.
    m_packageAddress = packageRequest->url.absoluteString();
    // Must stay behind the fonts and filters: the package's arrival is taken as the end of the
    // queue.
    downloader.download(*package);
    // Everything queued counts, so the figure runs from 0 to 1.
    downloadProgress->progress()->setStep(queued + 1);
}

void TemplateDownloadFlow::applyTemplatePackage(const std::filesystem::path& package) {
    const std::filesystem::path workspace = foundation::FilePath::editPath();
    // Filled when unpacking, reading, decoding and the size check all succeed. Every failure on
    // the way meets in the one branch below, so either outcome records a single initial state.
    std::optional<materials::TemplateConfig> config;
    if (auto unpacked = templateDownloader()->unzipTemplate(package, workspace)) {
        if (auto bytes = core::FileManager::readFile(workspace / "default.json")) {
            // A document that does not decode has logged why.
            if (auto decoded = materials::TemplateConfig::decode(*bytes))
                config = std::move(*decoded);
        } else {
            core::Logger::error("template: the package holds no readable document");
        }
    } else {
        core::Logger::error("template: the package could not be unpacked: " + unpacked.error().message);
    }
    // Checked before the conversion, which divides the width by the height and both by the canvas
    // size.
    if (config && !TemplateSize::isUsable(config->width, config->height)) {
        core::Logger::error("template: the document's size is outside what a canvas can take");
        config.reset();
    }
    if (!config) {
        // The next opening downloads it again.
        std::error_code ignored;
        // The overload with an error code does not throw if the file cannot be removed.
        std::filesystem::remove(package, ignored);
        m_uses.document.record(EditRecordType::init);
        showDownloadFailed();
        return;
    }
    loadTemplateConfig(*config);
    m_uses.document.record(EditRecordType::init);
}

void TemplateDownloadFlow::loadTemplateConfig(const materials::TemplateConfig& config) {
    // The template's units follow the canvas's size, which is known only after a layout.
    m_uses.views.rootView()->layoutIfNeeded();
    TemplateConverter::Canvas canvas;
    canvas.size = m_uses.views.centerView()->bounds().size;
    canvas.workspace = foundation::FilePath::editPath();
    // Another kind of input leaves the name unset, and the aspect then comes from the document's
    // size.
    if (const auto* item = std::get_if<materials::TemplateListItemModel>(&m_uses.screen.input()))
        canvas.ratioName = item->ratio.name;
    // Loading replaces the document's model, so the present resolution is handed through the
    // conversion to survive it.
    canvas.resolution = m_uses.document.model().resolution;
    m_uses.document.load(TemplateConverter::makeEditModel(config, canvas));
    // Read back after load(), so that the canvas shows what the document now holds.
    const EditModel document = m_uses.document.model();
    m_uses.canvas.reloadCanvas(document);
    m_uses.layerBar.updateAddPhotoItem();
}

void TemplateDownloadFlow::cancelDownload() {
    templateDownloader()->cancelDownloads();
    m_uses.screen.close();
}

void TemplateDownloadFlow::showTemplateThumbnail() {
    const auto& downloadProgress = m_uses.views.downloadProgress();
    downloadProgress->setHidden(!downloadProgress->isHidden());
    // The icon is picked after the toggle, so the slashed eye stands for a cover that is now
    // hidden.
    m_uses.views.previewThumbnailButton()->setImage(
        ui::ImageAssets::named(downloadProgress->isHidden() ? "eye_slash_fill" : "eye_fill"),
        ui::ControlState::Normal);
}

// Undoes what didAddDownload() sets; a view changed in one has to be changed in the other.
void TemplateDownloadFlow::hideDownloadProgress() {
    m_uses.views.downloadProgress()->setHidden(true);
    m_uses.views.bottomInsertView()->setBackgroundColor(foundation::ColorUtilities::background3());
    m_uses.views.cancelButtonContainer()->setHidden(true);
    m_uses.views.editBarView()->setHidden(false);
    m_uses.views.topBar()->setHidden(false);
}

// Sets fixed states and toggles nothing, so being called for several queued files changes nothing
// further.
void TemplateDownloadFlow::didAddDownload(const core::URL&) {
    m_uses.views.downloadProgress()->setHidden(false);
    m_uses.views.cancelButtonContainer()->setHidden(false);
    m_uses.views.editBarView()->setHidden(true);
    m_uses.views.topBar()->setHidden(true);
    m_uses.views.bottomInsertView()->setBackgroundColor(gfx::Color::clear());
}

void TemplateDownloadFlow::showDownloadFailed() {
    // Failures that come in before the screen has appeared share one toast: three lost fonts show
    // it once. The flag is cleared on appearing, so a later failure shows a new one.
    if (m_failureToastWaiting)
        return;
    m_failureToastWaiting = true;
    // The editor may still be sliding in: the toast lasts half a second and would go unread.
    std::weak_ptr<TemplateDownloadFlow> weak = weak_from_this();
    m_uses.screen.whenAppeared([weak] {
        if (auto self = weak.lock())
            self->m_failureToastWaiting = false;
        foundation::ToastUtil::showDownloadFailed();
    });
}

void TemplateDownloadFlow::didFailDownload(const core::URL& url) {
    core::Logger::error("template: download failed: " + url.absoluteString());
    // Without its package the bar could never finish: it stops, and the cover waits for Cancel.
    if (url.absoluteString() == m_packageAddress)
        m_uses.views.downloadProgress()->progress()->halt();
    showDownloadFailed();
}

void TemplateDownloadFlow::didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                                             std::size_t) {
    if (isTemplatePackage(file)) {
        auto& bar = *m_uses.views.downloadProgress()->progress();
        // Everything has arrived: the package comes last in the queue.
        bar.setMaxProgress(1);
        auto alive = m_uses.screen.lifetime();
        auto apply = [alive, this, file] {
            if (auto keep = alive.lock()) {
                applyTemplatePackage(file);
                hideDownloadProgress();
            }
        };
        // A bar that has already run out will not be waited for, so the package is applied
        // directly and the old completion is cleared first. Otherwise the bar runs the work when
        // it finishes.
        if (bar.timerProgress() >= 1) {
            bar.setCompletion(nullptr);
            apply();
        } else {
            bar.setCompletion(std::move(apply));
        }
        return;
    }
    const auto address = url.absoluteString();
    // Filters end here: they need no step beyond being on disk, where the conversion looks them
    // up.
    if (std::find(m_queuedFonts.begin(), m_queuedFonts.end(), address) == m_queuedFonts.end())
        return;
    if (!gfx::Font::registerDownloadedFont(file))
        core::Logger::error("template: font " + address + " not registered; its texts use the system font");
}

void TemplateDownloadFlow::didUpdateDownloadProgress(const core::URL&, const net::HttpProgress& progress,
                                                     std::size_t taskCount) {
    auto& bar = *m_uses.views.downloadProgress()->progress();
    // At least 1, so the divisions below hold even before a step count has been set.
    const double n = std::max(bar.step(), 1);
    const double remaining = static_cast<double>(taskCount);
    // Finished files plus the share of the current one, which taskCount has to include for the sum
    // to reach 1. With three files, two remaining and the current one half loaded, this is 1/3 +
    // 0.5/3 = 0.5.
    bar.setMaxProgress((n - remaining) / n + progress.fractionCompleted() / n);
}

} // namespace editor
