#pragma once

#include <cutout/CutoutMenuType.h>

#include <string>

namespace cutout {

// One entry of the tool strip.
struct CutoutMenuModel {
    std::string title; // already localised
    std::string imageName;
    CutoutMenuType type{CutoutMenuType::unknown};

    bool operator==(const CutoutMenuModel&) const = default;
};

} // namespace cutout
