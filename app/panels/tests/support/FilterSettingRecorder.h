/*
 * Stands in for both sides that a filter model talks to, without putting a view on screen. The
 * panel owns its layer and hands it out as the delegate, so what is sent through the panel's
 * delegate can be read back from `layer->sent`. Most panel calls overwrite one field, so only the
 * last value is left; reloads, scrolls and layout go to `log` as text, which keeps their order
 * relative to each other.
 */
#pragma once

// A filter sheet and a layer for driving FilterSettingModel headless: the sheet keeps the last setting of
// each control and a log of its strip and slider calls; the layer keeps every filter and adjustment it
// was sent.

#include <panels/AdjustModel.h>
#include <panels/FilterSettingDelegate.h>
#include <panels/FilterSettingPanel.h>

#include <ui/IndexPath.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels::testing {

class RecordingLayer final : public FilterSettingDelegate {
public:
    struct Sent {
        std::optional<EditFilter> filter;
        std::optional<AdjustParams> adjust;
    };

    void setFilter(ui::View*, const std::optional<EditFilter>& filter,
                   const std::optional<AdjustParams>& adjust) override {
        sent.push_back({filter, adjust});
    }
    // Answers with the last pair sent, so a setFilter is visible to the next read. Pairs are not
    // merged: sending a filter without an adjustment after one with an adjustment reads back with
    // no adjustment.
    FilterAndAdjust filterAndAdjust(ui::View*) const override {
        if (sent.empty())
            return {};
        return {sent.back().filter, sent.back().adjust};
    }

    std::shared_ptr<gfx::Image> filterInputImage(ui::View*) const override { return picture; }

    std::vector<Sent> sent;
    // The layer's picture; none by default.
    std::shared_ptr<gfx::Image> picture;
};

class RecordingPanel final : public FilterSettingPanel {
public:
    struct Download {
        materials::DownloadStatus status;
        ui::IndexPath indexPath;
        double progress;
    };

    std::shared_ptr<FilterSettingDelegate> filterSettingDelegate() const override { return layer; }
    ui::View* panelView() override { return nullptr; }

    void updateResetVisibility(bool hidden) override { resetHidden = hidden; }
    void setAdjustChanged(ui::IndexPath indexPath, bool changed) override {
        changedMarks.emplace_back(indexPath, changed);
    }
    void showAdjustSlider(const AdjustModel& item) override { adjustSliderFor = item; }
    // Logged as "reloadAdjust", one letter short of the "reloadAdjusts" that reloadAdjustStrip
    // writes; an expected log has to tell the two apart.
    void reloadAdjust(const std::optional<AdjustModel>& selected) override {
        log.push_back("reloadAdjust");
        reloadedAdjustSelection = selected;
    }
    // An empty `tintPrevious` means either no call yet or a call without a previous item;
    // `tintSettingFor` tells which.
    void showTintSetting(const AdjustModel& item, std::optional<ui::IndexPath> previous) override {
        tintSettingFor = item;
        tintPrevious = previous;
    }
    void setFilterStripOffset(double offset) override { filterOffset = offset; }
    void setAdjustStripOffset(double offset) override { adjustOffset = offset; }
    void setFilterSliderHidden(bool hidden) override { filterSliderHidden = hidden; }
    void setFilterSliderInteractionEnabled(bool enabled) override { filterSliderEnabled = enabled; }
    void setFilterSliderDefaultValue(double value) override { filterSliderDefault = value; }
    void setAdjustSliderHidden(bool hidden) override { adjustSliderHidden = hidden; }
    void setCompareHidden(bool hidden) override { compareHidden = hidden; }
    void reloadFilterStrip() override { log.push_back("reloadFilters"); }
    // The entry holds the row but not the section: row 3 gives "scrollFilters 3", or
    // "scrollFilters 3 animated".
    void scrollFilterStrip(ui::IndexPath indexPath, bool animated) override {
        log.push_back("scrollFilters " + std::to_string(indexPath.row()) + (animated ? " animated" : ""));
    }
    void reloadAdjustStrip() override { log.push_back("reloadAdjusts"); }
    void scrollAdjustStrip(ui::IndexPath indexPath, bool animated) override {
        log.push_back("scrollAdjusts " + std::to_string(indexPath.row()) + (animated ? " animated" : ""));
    }
    void layoutNow() override { log.push_back("layout"); }
    void updateDownload(materials::DownloadStatus status, ui::IndexPath indexPath, double progress) override {
        downloads.push_back({status, indexPath, progress});
    }

    // Made together with the panel, so a test can set `layer->picture` before a model asks for it.
    std::shared_ptr<RecordingLayer> layer{std::make_shared<RecordingLayer>()};

    // Unset until the model first sets them.
    std::optional<bool> resetHidden;
    // For these flags a plain truth test asks whether a value was set, not what it is: after
    // setCompareHidden(false) the optional itself is true. Comparing with false tells the two
    // apart, as an unset optional equals neither true nor false.
    std::optional<bool> compareHidden;
    std::optional<bool> filterSliderHidden;
    std::optional<bool> filterSliderEnabled;
    std::optional<double> filterSliderDefault;
    std::optional<bool> adjustSliderHidden;
    std::optional<double> filterOffset;
    std::optional<double> adjustOffset;
    std::optional<AdjustModel> adjustSliderFor;
    std::optional<AdjustModel> tintSettingFor;
    std::optional<ui::IndexPath> tintPrevious;
    std::optional<AdjustModel> reloadedAdjustSelection;
    // Marks and downloads are appended rather than overwritten, so repeated calls for one index
    // path stay visible, in call order.
    std::vector<std::pair<ui::IndexPath, bool>> changedMarks;
    std::vector<Download> downloads;
    std::vector<std::string> log;
};

} // namespace panels::testing
