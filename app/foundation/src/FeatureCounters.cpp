/*
 * Keeps usage and click counts in user defaults, with the caller's key plus a suffix as the name.
 * The overloads without a store pass on the standard one.
 */
#include <foundation/FeatureCounters.h>

#include <core/UserDefaults.h>

#include <string>

namespace foundation {

namespace {

void increase(core::UserDefaults& defaults, std::string_view key, std::string_view suffix) {
    std::string name = std::string(key) + std::string(suffix);
    // A counter not stored yet reads as 0, so the first call writes 1.
    defaults.setInteger(name, defaults.integerForKey(name).value_or(0) + 1);
}

} // namespace

void increaseUsageCount(std::string_view key) {
    increaseUsageCount(key, core::UserDefaults::standard());
}

void increaseUsageCount(std::string_view key, core::UserDefaults& defaults) {
    increase(defaults, key, "_usageCount");
}

void increaseClickCount(std::string_view key) {
    increaseClickCount(key, core::UserDefaults::standard());
}

void increaseClickCount(std::string_view key, core::UserDefaults& defaults) {
    increase(defaults, key, "_clickCount");
}

} // namespace foundation
