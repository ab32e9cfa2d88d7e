#pragma once

namespace home {

// Where a settings cell stands in its section: the pressed overlay rounds the first row's top corners and
// the last row's bottom ones.
enum class SettingCellLocation : int {
    top = 0,
    bottom = 1,
    standard = 2,
};

} // namespace home
