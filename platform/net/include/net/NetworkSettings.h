#pragma once

#include <functional>
#include <optional>
#include <string>

namespace core {
class UserDefaults;
}

namespace net {

// Addresses and intervals of the hosted services the platform talks to. Each value has a built-in
// default; the defaults file overrides it, and the environment overrides both:
//
//   field                       defaults-file key                environment variable
//   remoteConfigURL             "net.remoteConfigURL"            CORVANE_REMOTE_CONFIG_URL
//   remoteConfigFetchInterval   "net.remoteConfigFetchInterval"  CORVANE_REMOTE_CONFIG_FETCH_INTERVAL
//   storageURL                  "net.storageURL"                 CORVANE_STORAGE_URL
//   storagePublicBaseURL        "net.storagePublicBaseURL"       CORVANE_STORAGE_PUBLIC_URL
//
// Addresses that are not http(s) URLs are ignored (the value below them stays). Never logged.
struct NetworkSettings {
    // The remote-configuration document (a JSON object).
    std::string remoteConfigURL;
    // Seconds a fetched configuration stays fresh for fetches that give no interval of their own.
    double remoteConfigFetchInterval{43200};
    // Uploads go to this address followed by the object name (HTTP PUT); ends in "/".
    std::string storageURL;
    // Objects are downloaded from this address followed by their name; ends in "/".
    std::string storagePublicBaseURL;

    using Environment = std::function<std::optional<std::string>(const char* name)>;

    static NetworkSettings builtIn();
    static NetworkSettings load(const core::UserDefaults& defaults, const Environment& environment);
    // load() of the standard defaults and the process environment, once, on first use.
    static const NetworkSettings& current();

    bool operator==(const NetworkSettings& other) const = default;
};

} // namespace net
