/*
 * Assembles the app's settings in layers: built-in values first, then the user defaults, then the
 * environment, so a later source wins. Each override is checked before it is stored, and a refused
 * value leaves the field as the earlier layer set it. The ad units and the AI server values are
 * driven by tables that pair a defaults key with an environment variable and a member. current
 * loads everything once per process, and the public checks are also used by other code that
 * handles resource hosts.
 */
#include <foundation/AppSettings.h>

#include <core/Hex.h>
#include <core/Logger.h>
#include <core/LoopbackAddress.h>
#include <core/URL.h>
#include <core/UserDefaults.h>

#include <cstdlib>
#include <functional>

namespace foundation {

namespace {

// Looser than checkResourceHost: plain http is accepted for any host, and a query or a missing
// final "/" does not matter.
bool isWebURL(std::string_view text) {
    auto url = core::URL::parse(text);
    return url && (url->scheme() == "https" || url->scheme() == "http") && !url->host().empty();
}

// Hosts are the overrides whose refusal is logged with its reason; source names the key or
// variable to look at.
void overrideHost(std::string& field, const std::optional<std::string>& value, const char* source) {
    if (!value)
        return;
    auto checked = AppSettings::checkResourceHost(*value);
    if (checked)
        field = *value;
    else
        core::Logger::error(std::string("ignored ") + source + ": " + checked.error().message);
}

void overrideWebURL(std::string& field, const std::optional<std::string>& value) {
    if (value && isWebURL(*value))
        field = *value;
}

// One plain address: something on both sides of a single "@", printable ASCII without spaces, so it
// can never carry a second recipient or a header into a mail.
void overrideMailAddress(std::string& field, const std::optional<std::string>& value) {
    if (!value || value->size() > 254)
        return;
    const auto at = value->find('@');
    // Accepts "a@b" and refuses "@b", "a@" and "a@b@c".
    if (at == std::string::npos || at == 0 || at + 1 == value->size() ||
        value->find('@', at + 1) != std::string::npos)
        return;
    // Bytes above 0x7f are refused whether char is signed or not: as signed values they are
    // negative and fail the first test, as unsigned values they fail the second.
    for (char c : *value)
        if (c <= 0x20 || c > 0x7e || c == ',' || c == ';' || c == '<' || c == '>')
            return;
    field = *value;
}

void overrideAdUnit(std::string& field, const std::optional<std::string>& value) {
    if (value && AppSettings::isAdUnitID(*value))
        field = *value;
}

// Only "local" has an effect. No text selects another back end, so the environment cannot undo a
// "local" set in the defaults.
void overrideAdBackEnd(AppSettings::AdBackEnd& field, const std::optional<std::string>& value) {
    if (value && *value == "local")
        field = AppSettings::AdBackEnd::Local;
}

// The length is counted in bytes, and a shorter key is ignored without a message.
void overrideMaterialKey(std::string& field, const std::optional<std::string>& value) {
    if (value && value->size() >= 16)
        field = *value;
}

void overrideMaterialIV(std::array<std::uint8_t, 16>& field, const std::optional<std::string>& value) {
    // Decoded into a temporary, so a text that fails partway cannot leave the field half
    // overwritten.
    std::array<std::uint8_t, 16> iv{};
    if (value && core::hex::decode(*value, iv))
        field = iv;
}

void overrideDecrypterKey(std::string& field, const std::optional<std::string>& value) {
    if (value && !value->empty())
        field = *value;
}

// One row ties an ad unit's defaults key and environment variable to its member. load walks the
// rows for both sources, so a new ad unit becomes configurable by adding a row.
struct AdEntry {
    const char* key;
    const char* variable;
    std::string AppSettings::AdUnitIDs::*field;
};

constexpr AdEntry adEntries[] = {
    {"ads.editingBanner", "CORVANE_AD_EDITING_BANNER", &AppSettings::AdUnitIDs::editingBanner},
    {"ads.resultInterstitial", "CORVANE_AD_RESULT_INTERSTITIAL", &AppSettings::AdUnitIDs::resultInterstitial},
    {"ads.resultNative", "CORVANE_AD_RESULT_NATIVE", &AppSettings::AdUnitIDs::resultNative},
    {"ads.pickerInterstitial", "CORVANE_AD_PICKER_INTERSTITIAL", &AppSettings::AdUnitIDs::pickerInterstitial},
    {"ads.testBanner", "CORVANE_AD_TEST_BANNER", &AppSettings::AdUnitIDs::testBanner},
    {"ads.testInterstitial", "CORVANE_AD_TEST_INTERSTITIAL", &AppSettings::AdUnitIDs::testInterstitial},
};

// Spaces pass, and so does an empty text; a caller that needs content must check the length
// itself.
bool isPrintableASCII(std::string_view text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// Like AdEntry, with a check for each row. The check is a std::function because some rows use
// plain functions and others a lambda that captures a length.
struct AIEntry {
    const char* key;
    const char* variable;
    std::string AppSettings::*field;
    std::function<bool(std::string_view)> accepts;
};

// Builds a check for an exact length in bytes: 17 for the token suffix, 16 for the token key and
// the IV.
std::function<bool(std::string_view)> secretOfLength(std::size_t length) {
    return [length](std::string_view text) { return text.size() == length && isPrintableASCII(text); };
}

void loadAIServerSettings(AppSettings& settings, const core::UserDefaults& defaults,
                          const AppSettings::Environment& environment) {
    const AIEntry entries[] = {
        {"app.aiServerURL", "CORVANE_AI_SERVER_URL", &AppSettings::aiServerURL, &AppSettings::isResourceHost},
        {"app.translationURL", "CORVANE_TRANSLATION_URL", &AppSettings::translationURL,
         &AppSettings::isServiceURL},
        {"app.aiTokenSuffix", "CORVANE_AI_TOKEN_SUFFIX", &AppSettings::aiTokenSuffix, secretOfLength(17)},
        {"app.aiTokenKey", "CORVANE_AI_TOKEN_KEY", &AppSettings::aiTokenKey, secretOfLength(16)},
        {"app.aiTokenIV", "CORVANE_AI_TOKEN_IV", &AppSettings::aiTokenIV, secretOfLength(16)},
    };
    // These values are secrets or point at the server that holds them: a refused one is named by its
    // source only, never shown.
    auto take = [&](const AIEntry& entry, const std::optional<std::string>& value, const char* source) {
        if (!value)
            return;
        if (entry.accepts(*value))
            settings.*entry.field = *value;
        else
            core::Logger::error(std::string("ignored ") + source);
    };
    // The defaults come first and the environment second, so a variable that is accepted replaces
    // the value from the defaults, and a refused one leaves it standing.
    for (const auto& entry : entries)
        take(entry, defaults.stringForKey(entry.key), entry.key);
    if (environment) {
        for (const auto& entry : entries)
            take(entry, environment(entry.variable), entry.variable);
    }
}

} // namespace

// The bottom layer, which gives the hosts, ad units and keys a value before any override is tried.
AppSettings AppSettings::builtIn() {
    // The reserved ".example" domain keeps an unconfigured build from reaching anybody's server.
    AppSettings settings;
    settings.primaryResourceHost = "https://res.corvane.example/";
    settings.fallbackResourceHost = "https://res-backup.corvane.example/";
    settings.storePageURL = "https://store.corvane.example/app/corvane";
    settings.supportEmail = "support@corvane.example";
    // Opaque ids of the app's own placements; no ad network sees them here.
    settings.adUnits.editingBanner = "corvane/banner/editing";
    settings.adUnits.resultInterstitial = "corvane/interstitial/result";
    settings.adUnits.resultNative = "corvane/native/result";
    settings.adUnits.pickerInterstitial = "corvane/interstitial/picker";
    settings.adUnits.testBanner = "test/banner";
    settings.adUnits.testInterstitial = "test/interstitial";
    settings.aiServerURL = "https://ai.corvane.example/";
    settings.translationURL = "https://translate.corvane.example";
    // This build's own signing values; a deployment sets the ones its AI server shares.
    settings.aiTokenSuffix = "corvane-origin-01";
    settings.aiTokenKey = "CorvaneTokenKey1";
    settings.aiTokenIV = "CorvaneTokenIV01";
    // The keys the downloadable materials were enciphered with.
    settings.materialKey = "quartzmint.fabric.driftwoodlane";
    // The 32 hex digits fill the 16 bytes of the IV.
    core::hex::decode("3a8c19d27e450b6c93e1a47d2c58b0e6", settings.materialIV);
    settings.materialDecrypterKey = "harborlight.copper.thistlewoods";
    return settings;
}

// Applies the two sources in order of precedence. If the defaults and CORVANE_RESOURCE_HOST both
// name an acceptable host, the variable wins; if the variable's host is refused, the one from the
// defaults remains. An empty environment function skips that layer altogether.
AppSettings AppSettings::load(const core::UserDefaults& defaults, const Environment& environment) {
    AppSettings settings = builtIn();
    overrideHost(settings.primaryResourceHost, defaults.stringForKey("app.primaryResourceHost"),
                 "app.primaryResourceHost");
    overrideHost(settings.fallbackResourceHost, defaults.stringForKey("app.fallbackResourceHost"),
                 "app.fallbackResourceHost");
    overrideWebURL(settings.storePageURL, defaults.stringForKey("app.storePageURL"));
    overrideMailAddress(settings.supportEmail, defaults.stringForKey("app.supportEmail"));
    overrideAdBackEnd(settings.adBackEnd, defaults.stringForKey("ads.backEnd"));
    for (const auto& entry : adEntries)
        overrideAdUnit(settings.adUnits.*entry.field, defaults.stringForKey(entry.key));
    overrideMaterialKey(settings.materialKey, defaults.stringForKey("materials.key"));
    overrideMaterialIV(settings.materialIV, defaults.stringForKey("materials.iv"));
    overrideDecrypterKey(settings.materialDecrypterKey, defaults.stringForKey("materials.decrypterKey"));
    // Read from the defaults only, with no environment variable. A relative path is refused, since
    // its meaning would change with the working directory.
    if (auto folder = defaults.stringForKey("app.photoLibraryFolder")) {
        if (!folder->empty() && folder->front() == '/')
            settings.photoLibraryFolder = *folder;
        else
            core::Logger::error(
                "ignored app.photoLibraryFolder: the photo library folder must be an absolute path");
    }
    if (environment) {
        overrideHost(settings.primaryResourceHost, environment("CORVANE_RESOURCE_HOST"),
                     "CORVANE_RESOURCE_HOST");
        overrideHost(settings.fallbackResourceHost, environment("CORVANE_FALLBACK_RESOURCE_HOST"),
                     "CORVANE_FALLBACK_RESOURCE_HOST");
        overrideWebURL(settings.storePageURL, environment("CORVANE_STORE_PAGE_URL"));
        overrideMailAddress(settings.supportEmail, environment("CORVANE_SUPPORT_EMAIL"));
        overrideAdBackEnd(settings.adBackEnd, environment("CORVANE_AD_BACKEND"));
        for (const auto& entry : adEntries)
            overrideAdUnit(settings.adUnits.*entry.field, environment(entry.variable));
        overrideMaterialKey(settings.materialKey, environment("CORVANE_MATERIAL_KEY"));
        overrideMaterialIV(settings.materialIV, environment("CORVANE_MATERIAL_IV"));
        overrideDecrypterKey(settings.materialDecrypterKey, environment("CORVANE_MATERIAL_DECRYPTER_KEY"));
    }
    loadAIServerSettings(settings, defaults, environment);
    return settings;
}

// Loaded on the first call and kept for the life of the process, so later changes to the defaults
// or the environment show only after a restart. The lambda copies each variable into a string and
// turns an unset one into an empty optional.
const AppSettings& AppSettings::current() {
    static const AppSettings settings = load(core::UserDefaults::standard(), [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    return settings;
}

bool AppSettings::isResourceHost(std::string_view text) {
    return checkResourceHost(text).hasValue();
}

// Decides whether a text can serve as the base that resource paths are appended to, and says why
// if it cannot. The tests stop at the first failure, so only one reason is reported.
core::Expected<void> AppSettings::checkResourceHost(std::string_view text) {
    auto refused = [](const std::string& why) { return core::failure("not-a-resource-host", why); };
    auto url = core::URL::parse(text);
    if (!url || url->host().empty())
        return refused("a resource host must be an absolute URL with a host");
    // Every list, package and font comes from this host: only a secure base, or a server on this machine.
    if (url->scheme() == "http") {
        if (!core::isLoopbackAddress(url->host()))
            return refused(
                "plain http is taken only for a loopback address (127.0.0.0/8 or [::1]), not for " +
                url->host());
    } else if (url->scheme() != "https") {
        return refused("a resource host must be an https URL, not " + url->scheme());
    }
    if (!url->user().empty())
        return refused("a resource host must not carry a user name");
    // A path appended after a query or a fragment would become part of it instead of extending the
    // address.
    if (url->query() || url->fragment())
        return refused("a resource host must not carry a query or a fragment");
    // Callers append relative paths directly: a base path of "/res" followed by "corvane/font"
    // would run together as "/rescorvane/font".
    if (url->encodedPath().empty() || url->encodedPath().back() != '/')
        return refused("a resource host's path must end in \"/\"");
    return {};
}

// Applies the same rules on scheme, user name, query and fragment as checkResourceHost, but the
// path may end in any way, because a service address need not be a base for other paths. It gives
// no reason for a refusal.
bool AppSettings::isServiceURL(std::string_view text) {
    auto url = core::URL::parse(text);
    if (!url || url->host().empty() || !url->user().empty() || url->query() || url->fragment())
        return false;
    return url->scheme() == "https" || (url->scheme() == "http" && core::isLoopbackAddress(url->host()));
}

// Accepts 1 to 128 characters drawn from ASCII letters, digits and the listed punctuation. The
// ranges are spelled out, so the result does not depend on the locale.
bool AppSettings::isAdUnitID(std::string_view text) {
    if (text.empty() || text.size() > 128)
        return false;
    for (char c : text) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-_./:~").find(c) != std::string_view::npos;
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace foundation
