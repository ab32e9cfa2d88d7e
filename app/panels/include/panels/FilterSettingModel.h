#pragma once

#include <panels/AdjustModel.h>
#include <panels/AdjustParams.h>
#include <panels/EditFilter.h>

#include <materials/Filter/FilterModel.h>
#include <materials/Managers/MaterialDownloaderDelegate.h>

#include <core/NotificationCenter.h>
#include <core/URL.h>

#include <ui/IndexPath.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace materials {
class MaterialDownloading;
}

namespace panels {

class FilterSettingPanel;

// What the filter and adjust sheet shows and the layer gets: the filter list with its "none" entry, the
// adjust rows, the selected filter and its intensity, the selected adjust row. It fetches the packages of
// the filters the user picks and turns the selection into the layer's filter and adjustments, which it
// sends to the layer at every change made in the sheet. Taking over the layer's values sends nothing.
//
// Main thread only, the downloader's reports included. Create with create(); the sheet owns the model
// and the model holds the sheet weakly: every call to a sheet that is gone is skipped.
class FilterSettingModel final : public materials::MaterialDownloaderDelegate,
                                 public std::enable_shared_from_this<FilterSettingModel> {
    struct Token {};

public:
    struct Options {
        // The filter list; none for the main bundle's "filter.json".
        std::optional<std::filesystem::path> listFile;
        // The app version the entries' "minVersion" is compared with; none for the running app's.
        std::optional<std::string> appVersion;
        // None for a MaterialDownloader of the model's own.
        std::shared_ptr<materials::MaterialDownloading> downloader;
    };

    // Loads the list, makes the model its downloader's delegate and starts listening to reachability
    // changes.
    static std::shared_ptr<FilterSettingModel> create(std::weak_ptr<FilterSettingPanel> view);
    static std::shared_ptr<FilterSettingModel> create(std::weak_ptr<FilterSettingPanel> view,
                                                      Options options);
    FilterSettingModel(Token, std::weak_ptr<FilterSettingPanel> view, Options options);

    // The list of `file` without the entries newer than `appVersion`, after the fixed "none" (selected)
    // and "placeholder" entries. Empty, without those, when the file is missing or does not decode (why
    // is logged).
    static std::vector<materials::FilterModel>
    loadFilterList(const std::optional<std::filesystem::path>& file, std::string_view appVersion);

    const std::vector<materials::FilterModel>& filterData() const { return m_filterData; }
    const std::vector<AdjustModel>& adjustData() const { return m_adjustData; }
    double filterIntensity() const { return m_filterIntensity; }
    ui::IndexPath filterSelectedIndexPath() const { return m_filterSelectedIndexPath; }
    std::optional<ui::IndexPath> adjustSelectedIndexPath() const { return m_adjustSelectedIndexPath; }
    // The entry at the filter selection; none when that is outside the list.
    std::optional<materials::FilterModel> selectedFilter() const;
    std::shared_ptr<FilterSettingPanel> view() const { return m_view.lock(); }
    // Download address → list position, filled as reports arrive.
    const std::map<std::string, ui::IndexPath>& map() const { return m_map; }
    materials::MaterialDownloading& downloader() const { return *m_downloader; }

    // --- the filter list and its packages ---
    // The filter the selection and intensity stand for; none for "none". Built anew at every call.
    std::optional<EditFilter> currentFilter() const;
    // The filter `entry` stands for at `intensity`; none for "none" and dividers.
    std::optional<EditFilter> filterFor(const materials::FilterModel& entry, double intensity) const;
    // Starts fetching the entry's package; without network only the toast shows.
    void downloadFilter(ui::IndexPath indexPath);
    // The list position of the entry whose package has the download address `url`.
    std::optional<ui::IndexPath> indexPathForURL(const std::string& url);
    // The deciphered lookup table of the downloaded package at the full address `url`; none when it is not
    // on the device or cannot be deciphered.
    std::optional<core::URL> lookupTableURL(std::string_view url) const;

    // --- selection ---
    // Whether any adjust row is moved from neutral.
    bool isAdjustChanged() const;
    // The adjustments the rows stand for; none when none is changed.
    std::optional<AdjustParams> currentAdjust() const;

    // A filter tile was chosen (a tap passes animated, resetting the adjustments and intensity 1). A
    // package not yet on the device, or one that gives no lookup table, is fetched instead.
    void selectFilter(ui::IndexPath indexPath, bool animated, bool resetAdjustments, double intensity);
    void filterIntensityChanged(double value);
    // An adjust row was chosen, or none. Without `animated` the strip animates when a row was selected
    // before.
    void selectAdjust(std::optional<ui::IndexPath> indexPath, std::optional<bool> animated = std::nullopt);
    // The adjust slider moved, in the selected row's units.
    void adjustValueChanged(double value);
    // The tint sub-panel changed the tint row's tints; none puts them back to neutral.
    void updateTint(const std::optional<AdjustModel>& item);
    // Every row back to neutral; the selected row stays selected.
    void resetAdjust(bool silently);
    // Shows the layer's filter and adjustments; sends the layer nothing.
    void loadSetting(const std::optional<EditFilter>& filter, const std::optional<AdjustParams>& adjust);

    // --- downloader reports ---
    void didAddDownload(const core::URL& url) override;
    void didFailDownload(const core::URL& url) override;
    void didFinishDownload(const core::URL& url, const std::filesystem::path& file,
                           std::size_t remaining) override;
    void didUpdateDownloadProgress(const core::URL& url, const net::HttpProgress& progress,
                                   std::size_t taskCount) override;

private:
    void setDownload(const core::URL& url, materials::DownloadStatus status, double progress);
    void markDownload(ui::IndexPath indexPath, materials::DownloadStatus status, double progress);
    // Whether the entry's package lies where the downloader stores it.
    static bool isPackageOnDevice(const materials::FilterModel& entry);
    // Whether the selection stands for some filter (anything but "none" and "placeholder").
    bool selectionMakesFilter() const;
    void select(ui::IndexPath indexPath, bool animated, bool resetAdjustments, double intensity, bool notify);
    void resetForFilterChange();
    void loadAdjust(const std::optional<AdjustParams>& adjust);
    void notifyLayer(bool withAdjustments) const;
    void updateCompareButton() const;
    void listenToReachability();

    std::weak_ptr<FilterSettingPanel> m_view;
    std::shared_ptr<materials::MaterialDownloading> m_downloader;
    std::vector<materials::FilterModel> m_filterData;
    std::vector<AdjustModel> m_adjustData{makeDefaultAdjustItems()};
    double m_filterIntensity{1.0};
    ui::IndexPath m_filterSelectedIndexPath{ui::IndexPath::forRow(0, 0)};
    std::optional<ui::IndexPath> m_adjustSelectedIndexPath;
    std::map<std::string, ui::IndexPath> m_map;
    core::NotificationCenter::Token m_reachabilityObservation;
};

} // namespace panels
