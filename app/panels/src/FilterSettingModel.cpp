/*
 * Holds the filter list behind the filter sheet and follows the download of filter packages. The
 * list is read once in the constructor; create then connects the model to its downloader and to
 * network changes. Download events arrive by URL, are turned into a row, stored in that row's
 * entry and passed on to the panel. When the last download in the queue ends, its filter is
 * selected. The panel is held weakly, so each use asks view() for it first.
 */
#include <panels/FilterSettingModel.h>

#include <panels/FilterSettingPanel.h>
#include <panels/LocalizedTitle.h>

#include "LookupTables.h"

#include <materials/Filter/EffectFilterName.h>
#include <materials/Filter/FilterConfigModel.h>
#include <materials/ListLimits.h>
#include <materials/Managers/MaterialDecrypter.h>
#include <materials/Managers/MaterialDownloader.h>

#include <foundation/AppConfig.h>
#include <foundation/CompareVersion.h>
#include <foundation/ToastUtil.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <net/HttpProgress.h>

#include <any>
#include <filesystem>
#include <system_error>

namespace panels {

namespace {

using materials::DownloadStatus;
using materials::FilterModel;

// The entry that stands for no filter, first in the list and selected at the start.
FilterModel noneEntry() {
    FilterModel entry;
    entry.packageID = "none";
    entry.isSupportAdjust = false;
    entry.isSelected = true;
    return entry;
}

// The separator after "none".
FilterModel placeholderEntry() {
    FilterModel entry;
    entry.packageID = "placeholder";
    entry.isSupportAdjust = false;
    entry.isPlaceholder = true;
    return entry;
}

// The Boolean under `key`, when the user info holds one.
std::optional<bool> boolValue(const core::Notification::UserInfo& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    // The pointer form of any_cast gives null for another type, where the reference form would
    // throw.
    if (const bool* value = std::any_cast<bool>(&found->second))
        return *value;
    return std::nullopt;
}

} // namespace

std::shared_ptr<FilterSettingModel> FilterSettingModel::create(std::weak_ptr<FilterSettingPanel> view) {
    return create(std::move(view), Options{});
}

// The delegate and the observer are connected here and not in the constructor, because a shared or
// weak pointer to the model can be had only once make_shared has finished.
std::shared_ptr<FilterSettingModel> FilterSettingModel::create(std::weak_ptr<FilterSettingPanel> view,
                                                               Options options) {
    auto model = std::make_shared<FilterSettingModel>(Token{}, std::move(view), std::move(options));
    model->m_downloader->setDelegate(model);
    model->listenToReachability();
    return model;
}

FilterSettingModel::FilterSettingModel(Token, std::weak_ptr<FilterSettingPanel> view, Options options)
    : m_view(std::move(view)), m_downloader(std::move(options.downloader)) {
    if (!m_downloader)
        m_downloader = materials::MaterialDownloader::create();
    // Each option left empty falls back to the app's own: a new downloader, the bundled
    // filter.json and the running app's version.
    auto file = options.listFile ? options.listFile : core::Bundle::main().path("filter", "json");
    const std::string appVersion =
        options.appVersion ? *options.appVersion : foundation::AppConfig::shared().appVersion();
    m_filterData = loadFilterList(file, appVersion);
}

// Gives an empty list when the file is missing, unreadable or does not decode. The two fixed
// entries are added only after decoding succeeds, so a list that is not empty has "none" in row 0
// and the separator in row 1.
std::vector<FilterModel> FilterSettingModel::loadFilterList(const std::optional<std::filesystem::path>& file,
                                                            std::string_view appVersion) {
    if (!file || !core::FileManager::fileExists(*file))
        return {};
    std::vector<FilterModel> list;
    try {
        auto text = core::FileManager::readFile(*file);
        if (!text)
            throw core::json::DecodeError("the file cannot be read");
        auto config = materials::FilterConfigModel::fromJson(materials::ListLimits::parse(*text));
        // Two more than the configured entries, for "none" and the separator.
        list.reserve(config.items.size() + 2);
        list.push_back(noneEntry());
        list.push_back(placeholderEntry());
        for (auto& entry : config.items) {
            // An entry without a minimum version is kept whatever the app's version is.
            if (entry.minVersion && foundation::compareVersion(appVersion, *entry.minVersion) == -1)
                continue;
            list.push_back(std::move(entry));
        }
    } catch (const core::json::DecodeError& error) {
        core::Logger::error("the filter list " + file->string() + " is not usable: " + error.what());
        return {};
    }
    return list;
}

// Returns a copy, so changing the result does not change the list. An empty list or a row outside
// it gives no entry.
std::optional<FilterModel> FilterSettingModel::selectedFilter() const {
    const int row = m_filterSelectedIndexPath.row();
    if (row < 0 || std::size_t(row) >= m_filterData.size())
        return std::nullopt;
    return m_filterData[std::size_t(row)];
}

std::optional<EditFilter> FilterSettingModel::currentFilter() const {
    auto entry = selectedFilter();
    if (!entry)
        return std::nullopt;
    return filterFor(*entry, m_filterIntensity);
}

// A package takes precedence over an effect class, and an entry with neither makes no filter. When
// the package has no usable table on the device, the filter is still returned, with filterTableURL
// empty.
std::optional<EditFilter> FilterSettingModel::filterFor(const materials::FilterModel& entry,
                                                        double intensity) const {
    EditFilter filter;
    filter.id = entry.packageID;
    filter.title = localizedTitle("en", entry.titleMap);
    filter.filterIntensity = intensity;
    if (auto package = entry.fullPackageURL()) {
        filter.filterTableURL = lookupTableURL(*package);
        return filter;
    }
    if (entry.effectClassName) {
        filter.filterName = materials::effectFilterName(*entry.effectClassName);
        return filter;
    }
    return std::nullopt;
}

// Repeats the two conditions of filterFor without deciphering a package, so a new kind of filter
// has to be added in both places.
bool FilterSettingModel::selectionMakesFilter() const {
    auto entry = selectedFilter();
    return entry && (entry->fullPackageURL() || entry->effectClassName);
}

// Works only from a package already on the device and starts no download. The URL returned points
// at the deciphered table, not at the package.
std::optional<core::URL> FilterSettingModel::lookupTableURL(std::string_view url) const {
    auto local = materials::MaterialDownloader::localFileURL(url);
    if (!local || !core::FileManager::fileExists(*local))
        return std::nullopt;
    auto table = materials::MaterialDecrypter::decrypt(*local);
    if (!table)
        return std::nullopt;
    return core::URL::fileURL(*table);
}

// Tests only that the file exists. Whether it yields a table is checked in select.
bool FilterSettingModel::isPackageOnDevice(const FilterModel& entry) {
    auto package = entry.fullPackageURL();
    if (!package)
        return false;
    auto local = materials::MaterialDownloader::localFileURL(*package);
    return local && core::FileManager::fileExists(*local);
}

// Reachability is tested first, so an offline tap shows the network message whatever the row. A
// row outside the list or without a package is ignored.
void FilterSettingModel::downloadFilter(ui::IndexPath indexPath) {
    if (!foundation::AppConfig::shared().isReachable()) {
        foundation::ToastUtil::showNetworkUnavailable();
        return;
    }
    const int row = indexPath.row();
    if (row < 0 || std::size_t(row) >= m_filterData.size())
        return;
    auto package = m_filterData[std::size_t(row)].fullPackageURL();
    if (!package)
        return;
    // The entry's status is not touched here; it changes when the downloader calls didAddDownload
    // and the other delegate methods.
    m_downloader->download(*package);
}

// Searches the rows once per URL and keeps the hit in m_map; a miss is searched again next time.
// If two entries share a URL, the first row wins. The cached rows hold only as long as
// m_filterData keeps its order.
std::optional<ui::IndexPath> FilterSettingModel::indexPathForURL(const std::string& url) {
    if (auto cached = m_map.find(url); cached != m_map.end())
        return cached->second;
    for (std::size_t row = 0; row < m_filterData.size(); ++row) {
        // An entry without a package compares unequal to any string, so it is passed over.
        if (m_filterData[row].fullPackageURL() == url) {
            auto indexPath = ui::IndexPath::forRow(int(row), 0);
            m_map.emplace(url, indexPath);
            return indexPath;
        }
    }
    return std::nullopt;
}

// The row must lie inside the list, as it is not checked here. The entry is changed before the
// panel is told, so a tile redrawn from the list already shows the new state.
void FilterSettingModel::markDownload(ui::IndexPath indexPath, DownloadStatus status, double progress) {
    auto& entry = m_filterData[std::size_t(indexPath.row())];
    entry.downloadStatus = status;
    entry.downloadProgress = progress;
    if (auto panel = view())
        panel->updateDownload(status, indexPath, progress);
}

// Events for a URL that no entry has are dropped.
void FilterSettingModel::setDownload(const core::URL& url, DownloadStatus status, double progress) {
    auto indexPath = indexPathForURL(url.absoluteString());
    if (!indexPath)
        return;
    markDownload(*indexPath, status, progress);
}

void FilterSettingModel::didAddDownload(const core::URL& url) {
    // Above 0, the value at which FilterSettingCell::setProgress hides its layer.
    setDownload(url, DownloadStatus::downloading, 0.01);
}

void FilterSettingModel::didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                                   std::size_t) {
    setDownload(url, DownloadStatus::downloading, progress.fractionCompleted());
}

void FilterSettingModel::didFailDownload(const core::URL& url) {
    // Checked here as well as in setDownload, so that a URL outside the list raises no message
    // either.
    if (!indexPathForURL(url.absoluteString()))
        return;
    setDownload(url, DownloadStatus::downloadFailed, 0);
    // The tile's retry mark alone does not say what happened to the tap.
    foundation::ToastUtil::showDownloadFailed();
}

void FilterSettingModel::didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                                           std::size_t remaining) {
    auto indexPath = indexPathForURL(url.absoluteString());
    if (!indexPath)
        return;
    // A copy deciphered from an earlier package may carry the same time stamp: decipher the new one now.
    (void)materials::MaterialDecrypter::decrypt(file, true);
    // The status must change before the selection below, because select fetches a package again
    // while its entry still says downloadFailed. If deciphering went wrong, select finds no table
    // and sets the entry back to failed.
    markDownload(*indexPath, DownloadStatus::downloaded, 0);
    // Only the download that empties the queue is applied; the others wait for a tap.
    if (remaining == 0)
        selectFilter(*indexPath, true, true, 1.0);
}

void FilterSettingModel::listenToReachability() {
    // The model holds the observation, so a strong pointer in the handler would keep the model
    // alive for as long as it observes.
    std::weak_ptr<FilterSettingModel> weak = weak_from_this();
    // The strip reloads only on a change from false to true. A missing value, or one that is not a
    // Boolean, comes back empty, matches neither test and ends the handler.
    m_reachabilityObservation = core::NotificationCenter::defaultCenter().addObserver(
        "NetworkReachableChanged", [weak](const core::Notification& notification) {
            // Tiles that failed offline can load their icons now.
            if (boolValue(notification.userInfo, "old") != false ||
                boolValue(notification.userInfo, "new") != true)
                return;
            auto model = weak.lock();
            auto panel = model ? model->view() : nullptr;
            if (panel)
                panel->reloadFilterStrip();
        });
}

} // namespace panels
