#pragma once

#include <foundation/ads/ADRemoteConfigType.h>

namespace foundation {

// The placement under which remote configuration replaces a unit's ids.
struct ADRemoteConfigKey {
    ADRemoteConfigType type;

    bool operator==(const ADRemoteConfigKey& other) const = default;
};

} // namespace foundation
