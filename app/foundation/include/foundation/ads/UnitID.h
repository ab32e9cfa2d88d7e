#pragma once

#include <foundation/ads/ADRemoteConfigKey.h>
#include <foundation/ads/ADType.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace foundation {

// An ad unit: a placement's format, its fallback chain of ad-unit ids (h, then m, then r; empty means
// none), the id used in test mode and the placement name under which remote configuration replaces the
// chain. A value type; two units are the same unit when their `id`s are equal, whatever their ids.
struct UnitID {
    // A position in the fallback chain.
    enum class Step { h, m, r };

    // Identity: a fresh UUID string unless given.
    std::string id{freshID()};
    ADType type{ADType::unknown};
    std::string h;
    std::string m;
    std::string r;
    std::optional<ADRemoteConfigKey> remoteConfigKey;
    // Above 0: an interstitial manager made for this unit loads one ad at once.
    int cacheCount{0};
    std::string test;

    // The id to request now: `test` in test mode, else the first of h, m, r that is not empty; nothing
    // when all three are empty.
    std::optional<std::string> preferredID() const;

    // The chain walked by position, skipping empty ids (configured ids may repeat; stepping by position
    // keeps a chain of equal ids finite). Nothing when no such step is left.
    std::optional<Step> firstStep() const;
    std::optional<Step> stepAfter(Step step) const;
    const std::string& idAt(Step step) const;

    // The app's four placements. Each is made once per process from AppSettings::current(); every read
    // is a copy with the same `id`.
    static UnitID editingBanner();
    static UnitID resultInterstitial();
    static UnitID resultNative();
    static UnitID pickerInterstitial();

    static std::string freshID();

    bool operator==(const UnitID& other) const { return id == other.id; }
};

} // namespace foundation

template <> struct std::hash<foundation::UnitID> {
    std::size_t operator()(const foundation::UnitID& unit) const noexcept {
        return std::hash<std::string>{}(unit.id);
    }
};
