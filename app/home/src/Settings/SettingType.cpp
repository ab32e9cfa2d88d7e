/*
 * Turns a number into a SettingType, giving nullopt where a bare cast would yield a value without
 * a name. A new enumerator needs its own case here.
 */
#include <home/Settings/SettingType.h>

namespace home {

std::optional<SettingType> settingType(int rawValue) {
    switch (rawValue) {
    case int(SettingType::unknown):
    case int(SettingType::language):
    case int(SettingType::resolution):
    case int(SettingType::appearance):
    case int(SettingType::feedback):
    case int(SettingType::friends):
    case int(SettingType::privacy):
    case int(SettingType::terms):
    case int(SettingType::version):
        return SettingType(rawValue);
    default:
        return std::nullopt;
    }
}

} // namespace home
