// How the filter sheet's model answers taps, sliders, the tint sub-panel, resets and a new layer.
#include <panels/FilterSettingModel.h>

#include <panels/FilterSettingDelegate.h>
#include <panels/FilterSettingPanel.h>

#include "LookupTables.h"

#include <core/Json.h>
#include <core/Logger.h>

#include <algorithm>
#include <string>
#include <variant>

namespace panels {

namespace {

using materials::DownloadStatus;

// Offsets of a strip from its centre, without and with a slider under it.
constexpr double kStripCentred = 0;
// FilterSettingView::showAdjustSlider passes the same 21 as a literal, so a change here has to be
// made there too if both strips are to move alike.
constexpr double kStripAboveSlider = 21;

bool contains(const auto& list, int row) {
    return row >= 0 && std::size_t(row) < list.size();
}

} // namespace

bool FilterSettingModel::isAdjustChanged() const {
    return std::any_of(m_adjustData.begin(), m_adjustData.end(),
                       [](const AdjustModel& item) { return item.isChanged(); });
}

// Gives nothing when no row has changed or when the values do not decode. One changed row is
// enough to send them all, those at their defaults included: the rows are written to JSON under
// their type names and AdjustParams decodes the result.
std::optional<AdjustParams> FilterSettingModel::currentAdjust() const {
    if (!isAdjustChanged())
        return std::nullopt;
    auto json = core::json::Json::object();
    for (const auto& item : m_adjustData) {
        // The tint row is a single tile but fills two keys, and its settings are in shadow and
        // highlight instead of value.
        if (item.type == AdjustType::tint) {
            json["shadowsTint"] = item.shadow.toJson();
            json["highlightsTint"] = item.highlight.toJson();
        } else {
            json[std::string(rawValue(item.type))] = item.value;
        }
    }
    try {
        return AdjustParams::fromJson(json);
    } catch (const core::json::DecodeError& error) {
        core::Logger::error(std::string("the adjust rows make no adjustments: ") + error.what());
        return std::nullopt;
    }
}

// Sends the whole state each time, never a difference. Without adjustments the layer still gets
// the current filter, paired with an empty value. Nothing happens once the panel or its layer is
// gone.
void FilterSettingModel::notifyLayer(bool withAdjustments) const {
    auto panel = view();
    auto layer = panel ? panel->filterSettingDelegate() : nullptr;
    if (!layer)
        return;
    layer->setFilter(panel->panelView(), currentFilter(),
                     withAdjustments ? currentAdjust() : std::optional<AdjustParams>{});
}

// The compare button shows only while some filter or adjustment is in effect.
void FilterSettingModel::updateCompareButton() const {
    // A package at intensity 0 with untouched rows hides the button; the same package at 0.5 shows
    // it, and so does "none" with one changed row.
    if (auto panel = view())
        panel->setCompareHidden(!isAdjustChanged() && (!selectionMakesFilter() || m_filterIntensity == 0));
}

void FilterSettingModel::selectFilter(ui::IndexPath indexPath, bool animated, bool resetAdjustments,
                                      double intensity) {
    select(indexPath, animated, resetAdjustments, intensity, true);
}

// Checks everything that can fail before changing any state, so a package that is missing or
// unusable leaves the earlier selection in place. After that the order is flags, adjustments,
// panel and layer. With notify false the layer hears nothing, which loadSetting uses.
void FilterSettingModel::select(ui::IndexPath indexPath, bool animated, bool resetAdjustments,
                                double intensity, bool notify) {
    // The intensity is compared too: if row 3 is selected at 1.0 and a layer brings row 3 at 0.4,
    // the call must go on so that the slider moves.
    if (indexPath == m_filterSelectedIndexPath && intensity == m_filterIntensity)
        return;
    const int row = indexPath.row();
    if (!contains(m_filterData, row))
        return;
    auto& entry = m_filterData[std::size_t(row)];
    if (auto package = entry.fullPackageURL()) {
        // A package that failed, even one left on the device, is fetched again.
        if (!isPackageOnDevice(entry) || entry.downloadStatus == DownloadStatus::downloadFailed) {
            // The selection does not move yet. didFinishDownload selects the row later, with
            // intensity 1.0 and adjustments reset, not with the arguments given here.
            downloadFilter(indexPath);
            return;
        }
        // A package that gives no lookup table would draw nothing: treat it as a failed download.
        auto table = lookupTableURL(*package);
        if (!table || !LookupTables::load(*table)) {
            core::Logger::error("the filter package " + *package + " gives no lookup table");
            // This mark sends the next selection of the row into the branch above, which fetches
            // the package again.
            markDownload(indexPath, DownloadStatus::downloadFailed, 0);
            return;
        }
    }

    // The old flag is cleared before the new one is set. In the other order, selecting the same
    // row at another intensity would leave it unmarked.
    if (contains(m_filterData, m_filterSelectedIndexPath.row()))
        m_filterData[std::size_t(m_filterSelectedIndexPath.row())].isSelected = false;
    entry.isSelected = true;
    m_filterSelectedIndexPath = indexPath;
    m_filterIntensity = intensity;
    // An entry that does not say counts as adjustable; the two fixed entries say false.
    const bool adjustable = entry.isSupportAdjust.value_or(true);

    // Done before the layer is told, so that it gets the new filter and the cleared adjustments in
    // a single call.
    if (resetAdjustments)
        resetForFilterChange();
    if (auto panel = view()) {
        panel->reloadFilterStrip();
        panel->scrollFilterStrip(indexPath, animated);
        if (adjustable) {
            panel->setFilterStripOffset(kStripAboveSlider);
            panel->setFilterSliderHidden(false);
            panel->layoutNow();
            panel->setFilterSliderInteractionEnabled(true);
            panel->setFilterSliderDefaultValue(intensity);
        } else {
            // Only "none" takes the strip back to the centre; another fixed entry leaves it.
            if (row == 0)
                panel->setFilterStripOffset(kStripCentred);
            panel->setFilterSliderHidden(true);
            panel->layoutNow();
            panel->setFilterSliderDefaultValue(0);
        }
    }
    if (notify)
        notifyLayer(true);
    updateCompareButton();
}

// A new filter starts without adjustments; the caller tells the layer once.
void FilterSettingModel::resetForFilterChange() {
    if (auto panel = view()) {
        panel->setAdjustStripOffset(kStripCentred);
        panel->setAdjustSliderHidden(true);
        panel->layoutNow();
    }
    // Cleared before resetAdjust, which would otherwise mark the old row as selected in the fresh
    // items.
    m_adjustSelectedIndexPath.reset();
    resetAdjust(true);
    if (auto panel = view()) {
        panel->reloadAdjustStrip();
        panel->scrollAdjustStrip(ui::IndexPath::forRow(0, 0), false);
    }
}

// Intensity 0 still sends the filter to the layer; only the compare button treats it as no filter.
void FilterSettingModel::filterIntensityChanged(double value) {
    m_filterIntensity = value;
    notifyLayer(true);
    updateCompareButton();
}

// No index path, or a row outside the list, closes the slider and centres the strip. When animated
// is empty, the scroll is animated only if another row was selected before.
void FilterSettingModel::selectAdjust(std::optional<ui::IndexPath> indexPath, std::optional<bool> animated) {
    if (indexPath == m_adjustSelectedIndexPath)
        return;
    const auto previous = m_adjustSelectedIndexPath;
    if (previous && contains(m_adjustData, previous->row()))
        m_adjustData[std::size_t(previous->row())].isSelected = false;
    auto panel = view();
    if (indexPath && contains(m_adjustData, indexPath->row())) {
        auto& item = m_adjustData[std::size_t(indexPath->row())];
        // The sub-panel gets the earlier row so that its finished handler can go back to it.
        if (item.needColor && panel)
            panel->showTintSetting(item, previous);
        item.isSelected = true;
        if (panel) {
            panel->reloadAdjustStrip();
            panel->scrollAdjustStrip(*indexPath, animated.value_or(previous.has_value()));
            panel->showAdjustSlider(item);
        }
    } else if (panel) {
        panel->setAdjustStripOffset(kStripCentred);
        panel->setAdjustSliderHidden(true);
        panel->layoutNow();
        panel->reloadAdjust(std::nullopt);
    }
    // Stored as given, even when the row is outside the list, so each reader has to test it with
    // contains before using it.
    m_adjustSelectedIndexPath = indexPath;
}

// Without a selected row the value has nowhere to go and is dropped. Only the tile concerned is
// updated, so the strip need not reload while the slider moves.
void FilterSettingModel::adjustValueChanged(double value) {
    if (!m_adjustSelectedIndexPath || !contains(m_adjustData, m_adjustSelectedIndexPath->row()))
        return;
    auto& item = m_adjustData[std::size_t(m_adjustSelectedIndexPath->row())];
    item.value = value;
    if (auto panel = view()) {
        panel->setAdjustChanged(*m_adjustSelectedIndexPath, item.isChanged());
        panel->updateResetVisibility(!isAdjustChanged());
    }
    notifyLayer(true);
    updateCompareButton();
}

// Finds the row by its type, so the edit lands there whichever row is selected. An empty tint puts
// back the fixed pair, 0 with "000000" for the shadows and 0 with "FFFFFF" for the highlights.
void FilterSettingModel::updateTint(const std::optional<AdjustModel>& tint) {
    auto found = std::find_if(m_adjustData.begin(), m_adjustData.end(),
                              [](const AdjustModel& item) { return item.type == AdjustType::tint; });
    if (found == m_adjustData.end())
        return;
    found->shadow = tint ? tint->shadow : ColorTint{0, "000000"};
    found->highlight = tint ? tint->highlight : ColorTint{0, "FFFFFF"};
    if (auto panel = view()) {
        // The distance from the start is the row: an item found at begin() + 5 is row 5.
        panel->setAdjustChanged(ui::IndexPath::forRow(int(found - m_adjustData.begin()), 0),
                                found->isChanged());
        panel->updateResetVisibility(!isAdjustChanged());
    }
    notifyLayer(true);
    updateCompareButton();
}

// Replacing the items loses the selected flag, so it is set again on the row that stays selected.
// A copy of that item then goes to the panel, which sets its slider from it.
void FilterSettingModel::resetAdjust(bool silently) {
    m_adjustData = makeDefaultAdjustItems();
    std::optional<AdjustModel> selected;
    if (m_adjustSelectedIndexPath && contains(m_adjustData, m_adjustSelectedIndexPath->row())) {
        auto& item = m_adjustData[std::size_t(m_adjustSelectedIndexPath->row())];
        item.isSelected = true;
        selected = item;
    }
    if (auto panel = view()) {
        panel->reloadAdjust(selected);
        panel->updateResetVisibility(true);
        // The same rule as updateCompareButton with the adjustments counted as unchanged, so only
        // the filter decides.
        panel->setCompareHidden(!selectionMakesFilter() || m_filterIntensity == 0);
    }
    // A silent reset leaves telling the layer to the caller, as resetForFilterChange does.
    // Otherwise the layer gets its filter with no adjustments.
    if (!silently)
        notifyLayer(false);
}

// Writes a layer's adjustments into the rows without telling the layer. Parameters are looked up
// by the row's type name; the tint row is filled from its two own fields instead.
void FilterSettingModel::loadAdjust(const std::optional<AdjustParams>& adjust) {
    if (adjust) {
        const auto parameters = adjust->parameters();
        for (auto& item : m_adjustData) {
            if (item.type == AdjustType::tint) {
                item.shadow = adjust->shadowsTint;
                item.highlight = adjust->highlightsTint;
                continue;
            }
            auto found = parameters.find(std::string(rawValue(item.type)));
            if (found == parameters.end())
                continue;
            // A parameter may hold another type than double; get_if then gives null and the row's
            // value stays.
            if (const double* number = std::get_if<double>(&found->second))
                item.value = *number;
        }
    } else {
        m_adjustData = makeDefaultAdjustItems();
    }
    std::optional<AdjustModel> selected;
    if (m_adjustSelectedIndexPath && contains(m_adjustData, m_adjustSelectedIndexPath->row()))
        selected = m_adjustData[std::size_t(m_adjustSelectedIndexPath->row())];
    if (auto panel = view()) {
        panel->reloadAdjust(selected);
        panel->updateResetVisibility(!isAdjustChanged());
    }
    updateCompareButton();
}

// Adjustments are loaded first and the filter is then selected with resetAdjustments false, since
// a reset would wipe what was just loaded. A missing filter, or an id that is not in the list,
// selects "none" at intensity 1.0.
void FilterSettingModel::loadSetting(const std::optional<EditFilter>& filter,
                                     const std::optional<AdjustParams>& adjust) {
    loadAdjust(adjust);
    // Set only when filter holds a value, which is what makes reading filter->filterIntensity
    // below valid.
    std::optional<int> listed;
    if (filter) {
        auto found =
            std::find_if(m_filterData.begin(), m_filterData.end(),
                         [&](const materials::FilterModel& entry) { return entry.packageID == filter->id; });
        if (found != m_filterData.end())
            listed = int(found - m_filterData.begin());
    }
    // The layer already has these values: showing them sends nothing back.
    if (listed)
        select(ui::IndexPath::forRow(*listed, 0), false, false, filter->filterIntensity, false);
    else
        select(ui::IndexPath::forRow(0, 0), false, false, 1.0, false);
    // Must come last, as it replaces what loadAdjust and select set. It asks whether the layer has
    // a filter, not whether the list does: an unknown id leaves "none" selected at 1.0, yet the
    // button shows.
    if (auto panel = view())
        panel->setCompareHidden(!isAdjustChanged() && (!filter || m_filterIntensity == 0));
}

} // namespace panels
