#pragma once

#include <string_view>

namespace home {

// Said when a tap reaches a feature whose screen this build does not have: one error in the log naming
// `feature`, and a short toast ("feature_not_available") so that the tap is never silent. Main thread.
void reportFeatureUnavailable(std::string_view feature);

// The toast's strings key.
inline constexpr std::string_view kFeatureNotAvailableKey = "feature_not_available";

} // namespace home
