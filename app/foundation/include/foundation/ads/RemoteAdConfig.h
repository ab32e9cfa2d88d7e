#pragma once

#include <foundation/ads/UnitID.h>

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace foundation {

// The remote value "ios_ad_config": a JSON object of texts whose members "<placement>_ADMOB_H", "_M" and
// "_R" carry the new fallback chain of each placement.
namespace RemoteAdConfig {

inline constexpr const char* kConfigKey = "ios_ad_config";

// The member that carries `step` of `placement`'s chain.
std::string memberName(ADRemoteConfigType placement, UnitID::Step step);

// True for a JSON object whose every member value is a text.
bool isUsable(const nlohmann::json& config);

// Replaces h, m and r of every remote-configured unit of `units` with the configured texts (a missing
// member clears that id). Nothing changes, and false comes back, when `config` is not usable.
bool apply(const nlohmann::json& config, std::vector<UnitID>& units);

} // namespace RemoteAdConfig

} // namespace foundation
