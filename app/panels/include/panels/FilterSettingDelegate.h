#pragma once

#include <panels/AdjustParams.h>
#include <panels/EditFilter.h>

#include <ui/Forward.h>

#include <gfx/Forward.h>

#include <memory>
#include <optional>
#include <utility>

namespace panels {

// What the filter and adjust panel changes on a layer. Main thread.
class FilterSettingDelegate {
public:
    using FilterAndAdjust = std::pair<std::optional<EditFilter>, std::optional<AdjustParams>>;

    virtual ~FilterSettingDelegate() = default;
    virtual void setFilter(ui::View* panel, const std::optional<EditFilter>& filter,
                           const std::optional<AdjustParams>& adjust) = 0;
    virtual FilterAndAdjust filterAndAdjust(ui::View* panel) const = 0;
    // The panel now works on this layer: the layer may keep a cheaper picture to show the changes to
    // come, until its owner asks for the full one.
    virtual void beginFilterPreview(ui::View* /*panel*/) {}
    // The layer's picture as the filters take it (straight-alpha RGBA), which the sheet's tiles show
    // filtered; none when the layer has no picture.
    virtual std::shared_ptr<gfx::Image> filterInputImage(ui::View* /*panel*/) const { return nullptr; }
};

} // namespace panels
