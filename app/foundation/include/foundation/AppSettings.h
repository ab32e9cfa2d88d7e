#pragma once

#include <core/Forward.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Deployment addresses of the app. Each has a built-in default; the defaults file overrides it and the
// environment overrides both:
//
//   field                  defaults-file key            environment variable
//   primaryResourceHost    "app.primaryResourceHost"    CORVANE_RESOURCE_HOST
//   fallbackResourceHost   "app.fallbackResourceHost"   CORVANE_FALLBACK_RESOURCE_HOST
//   storePageURL           "app.storePageURL"           CORVANE_STORE_PAGE_URL
//
// A resource host must pass isResourceHost(); a store page must be an http(s) URL. Values that do not
// are ignored (the value below them stays).
struct AppSettings {
    // Where resource lists, packages and fonts are downloaded from, and the host tried after a failure
    // there.
    std::string primaryResourceHost;
    std::string fallbackResourceHost;
    // The app's page in the store.
    std::string storePageURL;

    using Environment = std::function<std::optional<std::string>(const char* name)>;

    static AppSettings builtIn();
    static AppSettings load(const core::UserDefaults& defaults, const Environment& environment);
    // load() of the standard defaults and the process environment, once, on first use.
    static const AppSettings& current();

    // True for an https URL with a host and a path ending in "/", without user, query or fragment: a
    // base that the resource paths can be appended to.
    static bool isResourceHost(std::string_view text);

    bool operator==(const AppSettings& other) const = default;
};

} // namespace foundation
