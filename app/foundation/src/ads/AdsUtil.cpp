/*
 * Builds the native result ad's list of named ids, ending with the app settings' unit.
 */
#include <foundation/ads/AdsUtil.h>

#include <foundation/AppSettings.h>

namespace foundation {

AdsUtil AdsUtil::resultNative() {
    return AdsUtil{
        {"C_RESULT_ADMOB_H", ""},
        {"C_RESULT_ADMOB_M", ""},
        {"C_RESULT_ADMOB_R", AppSettings::current().adUnits.resultNative},
    };
}

} // namespace foundation
