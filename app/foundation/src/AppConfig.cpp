#include <foundation/AppConfig.h>

#include <core/DispatchQueue.h>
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
    if (main.isCurrent())
        work();
    else
        main.async(std::move(work));
}

std::optional<AppConfig::PromptHintMap> promptHints(const std::optional<nlohmann::json>& json) {
    if (!json || !json->is_object())
        return std::nullopt;
    AppConfig::PromptHintMap hints;
    for (const auto& [key, value] : json->items()) {
        if (!value.is_array())
            return std::nullopt;
        auto& list = hints[key];
        for (const auto& item : value) {
            if (!item.is_string())
                return std::nullopt;
            list.push_back(item.get<std::string>());
        }
    }
    return hints;
}

std::optional<AppConfig::SaveResultKits> kitsFromJson(const std::optional<nlohmann::json>& json) {
    if (!json || !json->is_object())
        return std::nullopt;
    AppConfig::SaveResultKits kits;
    for (const auto& [key, value] : json->items()) {
        if (!value.is_array())
            return std::nullopt;
        auto& list = kits[key];
        for (const auto& item : value) {
            if (!item.is_number_integer())
                return std::nullopt;
            list.push_back(item.get<std::int64_t>());
        }
    }
    return kits;
}

std::optional<AppConfig::SaveResultKits>
kitsFromDefaults(const std::optional<core::PropertyValue::Dictionary>& stored) {
    if (!stored)
        return std::nullopt;
    AppConfig::SaveResultKits kits;
    for (const auto& [key, value] : *stored) {
        const auto* array = value.asArray();
        if (!array)
            return std::nullopt;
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

AppConfig& AppConfig::shared() {
    static const std::shared_ptr<AppConfig> instance =
        create(Services{&core::UserDefaults::standard(), core::Bundle::main(), net::Reachability::shared(),
                        &net::RemoteConfig::shared(), AppSettings::current()});
    return *instance;
}

std::shared_ptr<AppConfig> AppConfig::create(Services services) {
    std::shared_ptr<AppConfig> config(new AppConfig(std::move(services)));
    config->start();
    return config;
}

AppConfig::AppConfig(Services services) : m_services(std::move(services)) {
    if (!m_services.defaults)
        m_services.defaults = &core::UserDefaults::standard();
    m_iTunesUrl = m_services.settings.storePageURL;

    m_oldAppVersion = defaults().stringForKey(kAppVersionKey);
    m_appVersion = m_services.bundle.version().value_or("");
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

void AppConfig::loadRemoteConfig(bool changed, const net::RemoteConfig& service) {
    m_aiAvatarPromptHintMap = promptHints(service.configValue("AIAvatarPromptHintMap").jsonValue());
    m_aiBGPromptHintMap = promptHints(service.configValue("AIBGPromptHintMap").jsonValue());

    if (changed) {
        std::string origin = service.configValue("ios_default_origin_url").stringValue();
        core::Logger::log(core::LogLevel::Debug, "ios_default_origin_url: " + origin, __FILE__,
                          "loadRemoteConfig()", __LINE__);
        // Every list, package and font comes from this host, so only a secure base address is taken.
        if (AppSettings::isResourceHost(origin))
            defaults().setString(kResourceHost, origin);
        else if (!origin.empty())
            core::Logger::log(core::LogLevel::Error,
                              "ignored a resource host that is not an https base address", __FILE__,
                              "loadRemoteConfig()", __LINE__);
    }

    auto country = service.configValue("country");
    if (country.source() != net::RemoteConfigValue::Source::Static) {
        m_county = country.stringValue();
        defaults().setString(kCurrentCountryKey, m_county);
    }

    if (auto kits = kitsFromJson(service.configValue("result_config").jsonValue())) {
        defaults().setDictionary(kResultRemoteConfig, toDictionary(*kits));
        m_saveResultKits = std::move(kits);
    }
}

void AppConfig::reachabilityChanged() {
    bool old = m_isReachable;
    m_isReachable = m_services.reachability ? m_services.reachability->isReachable() : false;
    core::NotificationCenter::defaultCenter().post("NetworkReachableChanged",
                                                   {{"old", old}, {"new", m_isReachable}});
}

std::string AppConfig::resourceBase() const {
    auto stored = defaults().stringForKey(kResourceHost);
    if (stored && AppSettings::isResourceHost(*stored))
        return *stored;
    return m_services.settings.primaryResourceHost;
}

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

void switchResourceHost(const std::optional<std::string>& host) {
    switchResourceHost(host, core::UserDefaults::standard(), AppSettings::current());
}

void switchResourceHost(const std::optional<std::string>& host, core::UserDefaults& defaults,
                        const AppSettings& settings) {
    bool failedOnPrimary = host && *host == hostName(settings.primaryResourceHost);
    defaults.setString(kResourceHost,
                       failedOnPrimary ? settings.fallbackResourceHost : settings.primaryResourceHost);
}

} // namespace foundation
