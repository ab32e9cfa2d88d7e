/*
 * Keeps small pieces of app state in user defaults, where an absent value reads as 0 or false. One
 * shared instance works on the standard defaults.
 */
#include <foundation/StatusConfig.h>

#include <core/Date.h>
#include <core/UserDefaults.h>

namespace foundation {

StatusConfig& StatusConfig::shared() {
    static StatusConfig config(core::UserDefaults::standard());
    return config;
}

StatusConfig::StatusConfig(core::UserDefaults& defaults) : m_defaults(defaults) {}

std::string StatusConfig::openCountKey() const {
    // The key ends in the current date as m_formatter writes it, so once that text changes,
    // openCount starts again from 0.
    return "KAPPOpenCount" + m_formatter.string(core::Date::now());
}

std::int64_t StatusConfig::openCount() const {
    return m_defaults.integerForKey(openCountKey()).value_or(0);
}

void StatusConfig::setOpenCount(std::int64_t count) {
    m_defaults.setInteger(openCountKey(), count);
}

bool StatusConfig::hasShowAiBackgroundResizeGuide() const {
    return m_defaults.boolForKey(kHasShowAiBackgroundResizeGuide).value_or(false);
}

void StatusConfig::setHasShowAiBackgroundResizeGuide(bool shown) {
    m_defaults.setBool(kHasShowAiBackgroundResizeGuide, shown);
}

} // namespace foundation
