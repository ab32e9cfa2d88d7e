#pragma once

#include <string_view>

namespace core {
class UserDefaults;
}

namespace foundation {

// Per-feature counters in the user defaults, named after a feature key: "<key>_usageCount" counts the
// uses of a feature, "<key>_clickCount" the clicks on its entry. An absent counter counts 0, so its first
// increase stores 1. The home list reads them for its badges, the save page for its "try" marks. Any
// thread (the defaults are thread-safe); the overloads without defaults use the standard ones.
void increaseUsageCount(std::string_view key);
void increaseUsageCount(std::string_view key, core::UserDefaults& defaults);
void increaseClickCount(std::string_view key);
void increaseClickCount(std::string_view key, core::UserDefaults& defaults);

} // namespace foundation
