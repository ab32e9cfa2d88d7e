/*
 * Chooses which id of an ad unit to request and defines the app's built-in units. Outside test
 * mode the ids are tried in the order h, m, r, and an empty id means that its step is skipped.
 * firstStep opens that chain and stepAfter continues it after a failure.
 */
#include <foundation/ads/UnitID.h>

#include <foundation/AppSettings.h>
#include <foundation/ads/AdTestMode.h>

#include <core/UUID.h>

namespace foundation {

namespace {

// Leaves h and m empty, so a built-in unit's chain consists of r alone until something fills the
// others.
UnitID builtIn(ADType type, ADRemoteConfigType placement, int cacheCount, std::string r, std::string test) {
    UnitID unit;
    unit.type = type;
    unit.r = std::move(r);
    unit.remoteConfigKey = ADRemoteConfigKey{placement};
    unit.cacheCount = cacheCount;
    unit.test = std::move(test);
    return unit;
}

const AppSettings::AdUnitIDs& ids() {
    return AppSettings::current().adUnits;
}

} // namespace

std::string UnitID::freshID() {
    return core::UUID().uuidString();
}

// In test mode this is the test id, whatever the other ids hold. Otherwise nullopt means that all
// three are empty.
std::optional<std::string> UnitID::preferredID() const {
    if (isTest())
        return test;
    if (auto step = firstStep())
        return idAt(*step);
    return std::nullopt;
}

std::optional<UnitID::Step> UnitID::firstStep() const {
    for (Step step : {Step::h, Step::m, Step::r}) {
        if (!idAt(step).empty())
            return step;
    }
    return std::nullopt;
}

// Never goes back: h leads to m, or to r when m is empty; m leads to r; r ends the chain.
std::optional<UnitID::Step> UnitID::stepAfter(Step step) const {
    if (step == Step::h && !m.empty())
        return Step::m;
    if (step != Step::r && !r.empty())
        return Step::r;
    return std::nullopt;
}

const std::string& UnitID::idAt(Step step) const {
    switch (step) {
    case Step::h:
        return h;
    case Step::m:
        return m;
    case Step::r:
        break;
    }
    return r;
}

UnitID UnitID::editingBanner() {
    // Built from the settings current at the first call and kept from then on. Callers get a copy,
    // so changing its ids does not affect later callers.
    static const UnitID unit =
        builtIn(ADType::banner, ADRemoteConfigType::B_EDITING, 0, ids().editingBanner, ids().testBanner);
    return unit;
}

UnitID UnitID::resultInterstitial() {
    // A cacheCount of 1 makes InterstitialAdManager::create load an ad ahead of the first show.
    static const UnitID unit = builtIn(ADType::interstitial, ADRemoteConfigType::I_RESULT, 1,
                                       ids().resultInterstitial, ids().testInterstitial);
    return unit;
}

UnitID UnitID::resultNative() {
    // The interstitial test id, not a native one: nothing requests a native ad through this unit.
    static const UnitID unit =
        builtIn(ADType::native, ADRemoteConfigType::C_RESULT, 0, ids().resultNative, ids().testInterstitial);
    return unit;
}

UnitID UnitID::pickerInterstitial() {
    static const UnitID unit = builtIn(ADType::interstitial, ADRemoteConfigType::I_PICKER, 1,
                                       ids().pickerInterstitial, ids().testInterstitial);
    return unit;
}

} // namespace foundation
