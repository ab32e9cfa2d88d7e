/*
 * Holds the app's run-time configuration: version history, reachability, country, remote lists and
 * the host that resources are loaded from. Construction settles the version, and start then
 * subscribes to reachability, launches the remote fetch and loads what the last run saved. A fetch
 * passes through fetchHandler and loadRemoteConfig on the main thread, which update the members
 * and save the host, country and result lists in the user defaults. The resource host lives only
 * in those defaults, so the URL builders and the free functions at the end see a switch at once.
 */
#include <foundation/AppConfig.h>

#include <core/DispatchQueue.h>
#include <core/Json.h>
#include <core/Logger.h>
#include <core/NotificationCenter.h>
#include <core/UserDefaults.h>

#include <net/Reachability.h>
#include <net/RemoteConfig.h>

#include <utility>

namespace foundation {

namespace {

constexpr const char* kAppVersionKey = "KAppVersionKey";
constexpr const char* kIsUpdateFromOldVersion = "kIsUpdateFromOldVersion";
constexpr const char* kResourceHost = "kResourceHost";
constexpr const char* kCurrentCountryKey = "kCurrentCountryKey";
constexpr const char* kResultRemoteConfig = "kResultRemoteConfig";

// Remote values are only ever written on the main thread, where every reader is.
void onMainQueue(std::function<void()> work) {
    auto main = core::DispatchQueue::main();
    // Work already on the main thread runs before this returns; from another thread it is only
    // queued.
    if (main.isCurrent())
        work();
    else
        main.async(std::move(work));
}

// A remote value of type T (a JSON object of lists), or the reason it is not one. A value that is
// missing or not JSON at all is "no-value"; one of the wrong form is "malformed", with the path to the
// first bad part.
template <typename T> core::Expected<T> remoteValue(const net::RemoteConfig& service, const char* key) {
    auto json = service.configValue(key).jsonValue();
    if (!json)
        return core::failure("no-value", std::string(key) + ": no JSON value");
    try {
        return core::json::decode<T>(*json);
    } catch (const core::json::DecodeError& error) {
        std::string path = key;
        // Joins the key and the decoder's path: "result_config" with "[0]" becomes
        // "result_config[0]", while with "a[1]" it becomes "result_config.a[1]".
        if (!error.path().empty())
            path += (error.path().front() == '[' ? "" : ".") + error.path();
        return core::failure("malformed", path + ": " + error.reason());
    }
}

// A malformed list is rejected as a whole, and said so; an absent one is simply absent.
template <typename T> std::optional<T> acceptedValue(core::Expected<T> value) {
    if (value)
        return *std::move(value);
    if (value.error().code == "malformed")
        core::Logger::error("remote configuration value rejected: " + value.error().message);
    return std::nullopt;
}

// Reads back what toDictionary wrote. One entry that is not an array, or one item that is not an
// integer, discards the whole set, so callers never see part of it.
std::optional<AppConfig::SaveResultKits>
kitsFromDefaults(const std::optional<core::PropertyValue::Dictionary>& stored) {
    if (!stored)
        return std::nullopt;
    AppConfig::SaveResultKits kits;
    for (const auto& [key, value] : *stored) {
        const auto* array = value.asArray();
        if (!array)
            return std::nullopt;
        // Indexing creates the entry even when the array is empty, so an empty list survives
        // saving and loading.
        auto& list = kits[key];
        for (const auto& item : *array) {
            const auto* number = item.asInteger();
            if (!number)
                return std::nullopt;
            list.push_back(*number);
        }
    }
    return kits;
}

core::PropertyValue::Dictionary toDictionary(const AppConfig::SaveResultKits& kits) {
    core::PropertyValue::Dictionary dictionary;
    for (const auto& [key, list] : kits) {
        core::PropertyValue::Array array;
        for (auto number : list)
            array.emplace_back(number);
        dictionary.emplace(key, std::move(array));
    }
    return dictionary;
}

std::optional<std::string> hostName(const std::string& address) {
    auto url = core::URL::parse(address);
    return url ? std::optional(url->host()) : std::nullopt;
}

} // namespace

// The first call builds the instance and, through start, launches the remote fetch; later calls
// return the same object.
AppConfig& AppConfig::shared() {
    static const std::shared_ptr<AppConfig> instance =
        create(Services{&core::UserDefaults::standard(), core::Bundle::main(), net::Reachability::shared(),
                        &net::RemoteConfig::shared(), AppSettings::current()});
    return *instance;
}

std::shared_ptr<AppConfig> AppConfig::create(Services services) {
    std::shared_ptr<AppConfig> config(new AppConfig(std::move(services)));
    // start needs weak_from_this, which yields an empty pointer until a shared_ptr owns the
    // object. Run from the constructor, its callbacks would never find the configuration.
    config->start();
    return config;
}

AppConfig::AppConfig(Services services) : m_services(std::move(services)) {
    if (!m_services.defaults)
        m_services.defaults = &core::UserDefaults::standard();
    m_iTunesUrl = m_services.settings.storePageURL;

    m_oldAppVersion = defaults().stringForKey(kAppVersionKey);
    m_appVersion = m_services.bundle.version().value_or("");
    // With "1.2" stored and "1.3" in the bundle, "1.3" is saved and the update flag is set. A
    // first launch has nothing stored, so it saves the version without the flag. m_oldAppVersion
    // keeps the earlier value for the rest of the run.
    if (!m_oldAppVersion || *m_oldAppVersion != m_appVersion) {
        defaults().setString(kAppVersionKey, m_appVersion);
        if (m_oldAppVersion)
            defaults().setBool(kIsUpdateFromOldVersion, true);
    }
}

void AppConfig::start() {
    std::weak_ptr<AppConfig> weak = weak_from_this();
    if (auto& reachability = m_services.reachability) {
        m_reachabilityListener = reachability->startListening([weak](bool) {
            if (auto self = weak.lock())
                self->reachabilityChanged();
        });
        m_isReachable = reachability->isReachable();
    }

    if (m_services.remoteConfig) {
        m_services.remoteConfig->fetch(0, [weak](net::RemoteConfig::FetchStatus status, auto) {
            onMainQueue([weak, status] {
                if (auto self = weak.lock())
                    self->fetchHandler(status == net::RemoteConfig::FetchStatus::Success);
            });
        });
    }

    // The values saved by an earlier run serve until a fetch brings new ones.
    if (auto country = defaults().stringForKey(kCurrentCountryKey))
        m_county = *country;
    m_saveResultKits = kitsFromDefaults(defaults().dictionaryForKey(kResultRemoteConfig));
}

AppConfig::~AppConfig() {
    if (m_services.reachability && m_reachabilityListener)
        m_services.reachability->stopListening(m_reachabilityListener);
}

void AppConfig::fetchHandler(bool succeeded) {
    if (!succeeded) {
        defaults().setString(kResourceHost, m_services.settings.fallbackResourceHost);
        return;
    }
    // The service is captured as a raw pointer, so it must outlive the activation; the
    // configuration itself is held weakly and may go first.
    std::weak_ptr<AppConfig> weak = weak_from_this();
    net::RemoteConfig* service = m_services.remoteConfig;
    service->activate([weak, service](bool changed) {
        onMainQueue([weak, service, changed] {
            if (auto self = weak.lock())
                self->loadRemoteConfig(changed, *service);
        });
    });
    // Before activation completes: the remote host, when one arrives, replaces this.
    defaults().setString(kResourceHost, m_services.settings.primaryResourceHost);
}

// Takes in the activated values, each with its own rule for a bad one. The two hint maps are
// replaced every time, so a missing or malformed map clears the old one, whereas the result lists
// keep their previous value unless a complete new one is accepted.
void AppConfig::loadRemoteConfig(bool changed, const net::RemoteConfig& service) {
    m_aiAvatarPromptHintMap = acceptedValue(remoteValue<PromptHintMap>(service, "AIAvatarPromptHintMap"));
    m_aiBGPromptHintMap = acceptedValue(remoteValue<PromptHintMap>(service, "AIBGPromptHintMap"));

    if (changed) {
        std::string origin = service.configValue("ios_default_origin_url").stringValue();
        core::Logger::log(core::LogLevel::Debug, "ios_default_origin_url: " + origin, __FILE__,
                          "loadRemoteConfig()", __LINE__);
        // Every list, package and font comes from this host, so only a secure base address is taken.
        auto checked = AppSettings::checkResourceHost(origin);
        // An empty address is passed over without a message; any other refused address is logged,
        // and the stored host stays as it was.
        if (checked)
            defaults().setString(kResourceHost, origin);
        else if (!origin.empty())
            core::Logger::log(core::LogLevel::Error,
                              "ignored the remote resource host: " + checked.error().message, __FILE__,
                              "loadRemoteConfig()", __LINE__);
    }

    auto country = service.configValue("country");
    // A value whose source is Static leaves the stored country untouched.
    if (country.source() != net::RemoteConfigValue::Source::Static) {
        m_county = country.stringValue();
        defaults().setString(kCurrentCountryKey, m_county);
    }

    if (auto kits = acceptedValue(remoteValue<SaveResultKits>(service, "result_config"))) {
        defaults().setDictionary(kResultRemoteConfig, toDictionary(*kits));
        m_saveResultKits = std::move(kits);
    }
}

void AppConfig::reachabilityChanged() {
    bool old = m_isReachable;
    m_isReachable = m_services.reachability ? m_services.reachability->isReachable() : false;
    // Posted even when both values are equal, so an observer that cares only about changes has to
    // compare them.
    core::NotificationCenter::defaultCenter().post("NetworkReachableChanged",
                                                   {{"old", old}, {"new", m_isReachable}});
}

std::string AppConfig::resourceBase() const {
    return resourceHost(defaults(), m_services.settings);
}

// Plain concatenation: the base ends in "/", the path must not begin with one, and the version
// completes the query, so version "1.3" ends the address in "?version=1.3". The result is empty if
// the whole does not parse.
std::optional<core::URL> AppConfig::resourceURL(const char* path) const {
    return core::URL::parse(resourceBase() + path + m_appVersion);
}

std::optional<core::URL> AppConfig::stickerPacksURL() const {
    return resourceURL("corvane/sticker/ios_sticker_packs_v1.json?version=");
}

std::optional<core::URL> AppConfig::backgroundPacksURL() const {
    return resourceURL("corvane/bg/ios_bg_packs.json?version=");
}

std::optional<core::URL> AppConfig::shapePacksURL() const {
    return resourceURL("corvane/shape/ios_shape_packs.json?version=");
}

std::optional<core::URL> AppConfig::fontPacksURL() const {
    return resourceURL("corvane/font/ios_font_packs.json?version=");
}

std::optional<core::URL> AppConfig::versionURL() const {
    return resourceURL("corvane/version/ios_version.json?version=");
}

std::optional<core::URL> AppConfig::templatePacksURL() const {
    return resourceURL("corvane/ios/template/ios_template_packs_v1.json?version=");
}

std::string AppConfig::policyURL() const {
    return resourceBase() + "website/tembrel/corvane_policy_ios_v1.html?version=" + m_appVersion;
}

std::string AppConfig::termsURL() const {
    return resourceBase() + "website/tembrel/corvane_terms_of_use_ios_v1.html?version=" + m_appVersion;
}

std::string resourceHost() {
    return resourceHost(core::UserDefaults::standard(), AppSettings::current());
}

// The stored host is checked on every read, because the defaults outlive the run that wrote them.
// A missing host gives the primary one quietly; a refused host does the same with a log entry.
std::string resourceHost(const core::UserDefaults& defaults, const AppSettings& settings) {
    auto stored = defaults.stringForKey(kResourceHost);
    if (!stored)
        return settings.primaryResourceHost;
    auto checked = AppSettings::checkResourceHost(*stored);
    if (checked)
        return *stored;
    core::Logger::error("the stored resource host is not used: " + checked.error().message);
    return settings.primaryResourceHost;
}

void switchResourceHost(const std::optional<std::string>& host) {
    switchResourceHost(host, core::UserDefaults::standard(), AppSettings::current());
}

// Chooses the next host after a failure, by host name alone. If the primary failed, the fallback
// is stored; if the fallback, a remote host or no known host failed, the primary is. Repeated
// failures therefore alternate between the two.
void switchResourceHost(const std::optional<std::string>& host, core::UserDefaults& defaults,
                        const AppSettings& settings) {
    bool failedOnPrimary = host && *host == hostName(settings.primaryResourceHost);
    defaults.setString(kResourceHost,
                       failedOnPrimary ? settings.fallbackResourceHost : settings.primaryResourceHost);
}

} // namespace foundation
