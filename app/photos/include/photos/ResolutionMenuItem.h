#pragma once

#include <string>

namespace photos {

// One row of the export resolution menu: the height in pixels that exported pictures get.
struct ResolutionMenuItem {
    std::string title;
    int value{0};
    bool isChecked{false};

    bool operator==(const ResolutionMenuItem&) const = default;
};

} // namespace photos
