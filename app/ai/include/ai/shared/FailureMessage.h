#pragma once

#include <foundation/KOServicesError.h>

#include <optional>
#include <string>

namespace ai {

// The localised words for a server job that ended without a result, by what went wrong: it timed out
// ("network_timeout"); the device has no network ("network_unavailable_topic"); anything else (the
// service's name did not resolve, it could not be reached, it answered with an error or with nothing
// usable) "went_wrong" and "please_try_again" on two lines. `reachable` is the network as the app sees it
// now.
std::string failureMessage(const std::optional<foundation::KOServicesError>& error, bool reachable);

} // namespace ai
