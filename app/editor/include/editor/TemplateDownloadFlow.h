#pragma once

#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace materials {
class MaterialDownloading;
struct TemplateConfig;
struct TemplateListItemModel;
} // namespace materials

namespace editor {

class CanvasLayers;
class EditDocument;
class EditorScreen;
class EditorViews;
class LayerBar;
class LayerList;

// The editor opened on a template entry: the downloads behind the template's cover (fonts, filter packages,
// the package), the unpacking of its package and the conversion of its document into the first
// composition. Hears its downloader's queue. Main thread.
class TemplateDownloadFlow : public materials::MaterialDownloaderDelegate,
                             public std::enable_shared_from_this<TemplateDownloadFlow> {
public:
    // What this class works with; each outlives it.
    struct Uses {
        EditDocument& document;
        EditorViews& views;
        EditorScreen& screen;
        CanvasLayers& canvas;
        LayerList& layerList;
        LayerBar& layerBar;
    };
    explicit TemplateDownloadFlow(Uses uses) : m_uses(uses) {}

    // The queue of the template's downloads; a MaterialDownloader made on first use unless one was set.
    const std::shared_ptr<materials::MaterialDownloading>& templateDownloader();
    void setTemplateDownloader(std::shared_ptr<materials::MaterialDownloading> downloader);
    // The canvas takes the entry's ratio, then the template loads.
    void loadTemplateDocument(const materials::TemplateListItemModel& item);
    // Registers the fonts on the device and queues what is missing (fonts, filter packages, the package);
    // applies at once (on the next main-queue turn) when everything is local. A blank package: an empty
    // canvas of the entry's ratio.
    void loadTemplate(const materials::TemplateListItemModel& item);
    // Unpacks the package into the edit folder, reads "default.json" and applies it with the first step.
    // A package that cannot be unpacked, read or decoded is deleted; the empty canvas gets the first step
    // and the download-failed toast shows.
    void applyTemplatePackage(const std::filesystem::path& package);
    // The document becomes the editor's and goes on the canvas.
    void loadTemplateConfig(const materials::TemplateConfig& config);
    // The cancel button of the download cover: this editor's downloads stop and it is dismissed.
    void cancelDownload();
    // The eye button: shows or hides the template cover.
    void showTemplateThumbnail();

    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

private:
    // The cover goes and the bars come back.
    void hideDownloadProgress();
    // The download-failed toast, once the editor is on show; one at a time while it waits.
    void showDownloadFailed();

    Uses m_uses;
    std::shared_ptr<materials::MaterialDownloading> m_templateDownloader;
    // The addresses of the template's fonts that were queued: only these are registered as fonts.
    std::vector<std::string> m_queuedFonts;
    // The address of the template's package while it downloads: its failure ends the bar.
    std::string m_packageAddress;
    bool m_failureToastWaiting{false};
};

} // namespace editor
