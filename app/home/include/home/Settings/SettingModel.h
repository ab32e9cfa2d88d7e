#pragma once

#include <home/Settings/SettingType.h>

#include <string>

namespace home {

// One settings row.
struct SettingModel {
    // Localisation key of the row's title.
    std::string title;
    // Name of the row's icon image.
    std::string imageName;
    SettingType type{SettingType::unknown};

    bool operator==(const SettingModel& other) const = default;
};

} // namespace home
