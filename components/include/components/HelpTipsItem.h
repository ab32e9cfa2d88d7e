#pragma once

#include <components/HelpTipsLocation.h>

#include <ui/Forward.h>

#include <gfx/Forward.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One tip of the help-tips overlay: a curved arrow placed at `offset` from the top-left corner of
// `targetView`, the text `title` beside it, and copies of `highlightViews` lifted above the dimming.
struct HelpTipsItem {
    // Loads the arrow image and, for location automatic, chooses the location from the signs of the
    // offset: (-, +) topRight, (+, -) bottomLeft, (-, -) bottomRight, (>= 0, >= 0) topLeft; an offset
    // with one coordinate 0 and the other negative stays automatic. Other locations are kept.
    HelpTipsItem(gfx::Point offset, HelpTipsLocation location, std::shared_ptr<ui::View> targetView,
                 std::string title, std::optional<std::vector<std::shared_ptr<ui::View>>> highlightViews);

    // The arrow's top-left corner relative to the target view's top-left corner, in points.
    gfx::Point offset;
    HelpTipsLocation location{HelpTipsLocation::automatic};
    // The arrow's size.
    gfx::Size size{55, 46};
    // "curve_arrow" of Components.bundle; null when the bundle lacks it.
    std::shared_ptr<gfx::Image> image;
    std::shared_ptr<ui::View> targetView;
    std::string title;
    std::optional<std::vector<std::shared_ptr<ui::View>>> highlightViews;
};
