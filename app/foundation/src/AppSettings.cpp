#include <foundation/AppSettings.h>

#include <core/URL.h>
#include <core/UserDefaults.h>

#include <cstdlib>

namespace foundation {

namespace {

bool isWebURL(std::string_view text) {
    auto url = core::URL::parse(text);
    return url && (url->scheme() == "https" || url->scheme() == "http") && !url->host().empty();
}

void overrideHost(std::string& field, const std::optional<std::string>& value) {
    if (value && AppSettings::isResourceHost(*value))
        field = *value;
}

void overrideWebURL(std::string& field, const std::optional<std::string>& value) {
    if (value && isWebURL(*value))
        field = *value;
}

} // namespace

AppSettings AppSettings::builtIn() {
    // The reserved ".example" domain keeps an unconfigured build from reaching anybody's server.
    AppSettings settings;
    settings.primaryResourceHost = "https://res.corvane.example/";
    settings.fallbackResourceHost = "https://res-backup.corvane.example/";
    settings.storePageURL = "https://store.corvane.example/app/corvane";
    return settings;
}

AppSettings AppSettings::load(const core::UserDefaults& defaults, const Environment& environment) {
    AppSettings settings = builtIn();
    overrideHost(settings.primaryResourceHost, defaults.stringForKey("app.primaryResourceHost"));
    overrideHost(settings.fallbackResourceHost, defaults.stringForKey("app.fallbackResourceHost"));
    overrideWebURL(settings.storePageURL, defaults.stringForKey("app.storePageURL"));
    if (environment) {
        overrideHost(settings.primaryResourceHost, environment("CORVANE_RESOURCE_HOST"));
        overrideHost(settings.fallbackResourceHost, environment("CORVANE_FALLBACK_RESOURCE_HOST"));
        overrideWebURL(settings.storePageURL, environment("CORVANE_STORE_PAGE_URL"));
    }
    return settings;
}

const AppSettings& AppSettings::current() {
    static const AppSettings settings = load(core::UserDefaults::standard(), [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    return settings;
}

bool AppSettings::isResourceHost(std::string_view text) {
    auto url = core::URL::parse(text);
    return url && url->scheme() == "https" && !url->host().empty() && url->user().empty() && !url->query() &&
           !url->fragment() && !url->encodedPath().empty() && url->encodedPath().back() == '/';
}

} // namespace foundation
