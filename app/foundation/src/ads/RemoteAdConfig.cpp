/*
 * Copies ad unit ids from a remote JSON object into the units, looking each up by placement and
 * step. The object is checked as a whole first, so a rejected configuration changes no unit.
 */
#include <foundation/ads/RemoteAdConfig.h>

#include <nlohmann/json.hpp>

namespace foundation::RemoteAdConfig {

std::string memberName(ADRemoteConfigType placement, UnitID::Step step) {
    const char* suffix = step == UnitID::Step::h   ? "_ADMOB_H"
                         : step == UnitID::Step::m ? "_ADMOB_M"
                                                   : "_ADMOB_R";
    return std::string(rawValue(placement)) + suffix;
}

// One member that is not a string rejects everything, even if no unit uses it. An empty object
// passes.
bool isUsable(const nlohmann::json& config) {
    if (!config.is_object())
        return false;
    for (const auto& member : config.items()) {
        if (!member.value().is_string())
            return false;
    }
    return true;
}

bool apply(const nlohmann::json& config, std::vector<UnitID>& units) {
    if (!isUsable(config))
        return false;
    auto text = [&](ADRemoteConfigType placement, UnitID::Step step) {
        auto found = config.find(memberName(placement, step));
        // A missing member gives an empty id, which clears the old one, and UnitID::firstStep then
        // skips that step.
        return found == config.end() ? std::string() : found->get<std::string>();
    };
    for (auto& unit : units) {
        if (!unit.remoteConfigKey)
            continue;
        auto placement = unit.remoteConfigKey->type;
        unit.h = text(placement, UnitID::Step::h);
        unit.m = text(placement, UnitID::Step::m);
        unit.r = text(placement, UnitID::Step::r);
    }
    return true;
}

} // namespace foundation::RemoteAdConfig
