/*
 * Works out the network addresses and the fetch interval in layers: built-in values first, then
 * user defaults, then environment variables, each later layer winning. A missing or unacceptable
 * value leaves the earlier layer's in place, so one bad entry does not disturb the others. The
 * process-wide settings are computed once, on first use.
 */
#include <net/NetworkSettings.h>

#include <net/URLString.h>

#include <core/UserDefaults.h>

#include <cstdlib>

namespace net {

namespace {

void overrideURL(std::string& field, const std::optional<std::string>& value) {
    if (value && isValidHttpURL(*value))
        field = *value;
}

void overrideInterval(double& field, const std::optional<double>& value) {
    // Zero is accepted. Negative numbers are refused, and so is NaN, because its comparison with 0
    // is false.
    if (value && *value >= 0)
        field = *value;
}

std::optional<double> parseSeconds(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    try {
        std::size_t used = 0;
        double value = std::stod(*text, &used);
        // The whole text must be a number: "60" gives 60, while "60s" stops after 2 of 3
        // characters and gives nothing. Text that is empty or out of range makes stod throw and
        // also gives nothing.
        return used == text->size() ? std::optional<double>(value) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

NetworkSettings NetworkSettings::builtIn() {
    // Deployment addresses; the reserved ".example" domain keeps an unconfigured build from reaching
    // anybody's server.
    NetworkSettings settings;
    settings.remoteConfigURL = "https://config.corvane.example/remote-config.json";
    // In seconds, since RemoteConfig compares it with a clock in seconds: 43200 is 12 hours.
    settings.remoteConfigFetchInterval = 43200;
    settings.storageURL = "https://storage.corvane.example/upload/";
    settings.storagePublicBaseURL = "https://storage.corvane.example/";
    return settings;
}

NetworkSettings NetworkSettings::load(const core::UserDefaults& defaults, const Environment& environment) {
    NetworkSettings settings = builtIn();
    overrideURL(settings.remoteConfigURL, defaults.stringForKey("net.remoteConfigURL"));
    overrideInterval(settings.remoteConfigFetchInterval,
                     defaults.doubleForKey("net.remoteConfigFetchInterval"));
    overrideURL(settings.storageURL, defaults.stringForKey("net.storageURL"));
    overrideURL(settings.storagePublicBaseURL, defaults.stringForKey("net.storagePublicBaseURL"));
    // Applied last so that the environment overrides the user defaults; an empty function skips
    // this layer.
    if (environment) {
        overrideURL(settings.remoteConfigURL, environment("CORVANE_REMOTE_CONFIG_URL"));
        overrideInterval(settings.remoteConfigFetchInterval,
                         parseSeconds(environment("CORVANE_REMOTE_CONFIG_FETCH_INTERVAL")));
        overrideURL(settings.storageURL, environment("CORVANE_STORAGE_URL"));
        overrideURL(settings.storagePublicBaseURL, environment("CORVANE_STORAGE_PUBLIC_URL"));
    }
    return settings;
}

const NetworkSettings& NetworkSettings::current() {
    // Initialised once even with several threads calling; later changes to the defaults or the
    // environment are not seen until the next run.
    static const NetworkSettings settings = load(core::UserDefaults::standard(), [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    return settings;
}

} // namespace net
