#pragma once

#include <foundation/AppSettings.h>

#include <core/Bundle.h>
#include <core/Forward.h>
#include <core/URL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {
class Reachability;
class RemoteConfig;
} // namespace net

namespace foundation {

// The app-wide configuration: the current and previous app version, values that arrive by remote
// configuration, the addresses of the downloadable resource lists and web pages, the appearance and the
// network reachability.
//
// Creation compares the stored and current versions, starts listening to reachability and starts a
// remote-configuration fetch. A failed fetch points "kResourceHost" at the fallback host; a successful one
// at the primary host, then activates the fetched values and takes over the remote "country",
// "result_config", prompt hints and resource host. Every reachability callback posts
// "NetworkReachableChanged" on the default notification center with user info {"old": bool, "new": bool}.
//
// Main thread: creation, the accessors and every handler. Values that arrive from remote configuration
// are written on the main queue whichever queue the service calls back on.
class AppConfig : public std::enable_shared_from_this<AppConfig> {
public:
    using PromptHintMap = std::map<std::string, std::vector<std::string>>;
    using SaveResultKits = std::map<std::string, std::vector<std::int64_t>>;

    // What the configuration works with. shared() uses the program's own; tests give their own.
    struct Services {
        core::UserDefaults* defaults{nullptr};
        // Whose "CFBundleShortVersionString" is the app version.
        core::Bundle bundle{core::Bundle::main()};
        // Null: no reachability watch (isReachable() stays false).
        std::shared_ptr<net::Reachability> reachability;
        // Null: nothing is fetched.
        net::RemoteConfig* remoteConfig{nullptr};
        AppSettings settings;
    };

    // The instance over the standard defaults, the main bundle, net::Reachability::shared(),
    // net::RemoteConfig::shared() and AppSettings::current(), created on first use.
    static AppConfig& shared();
    // A new configuration; its creation steps run now.
    static std::shared_ptr<AppConfig> create(Services services);

    ~AppConfig();
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    const std::optional<PromptHintMap>& aiAvatarPromptHintMap() const { return m_aiAvatarPromptHintMap; }
    const std::optional<PromptHintMap>& aiBGPromptHintMap() const { return m_aiBGPromptHintMap; }
    // The running app's short version; empty when the bundle names none.
    const std::string& appVersion() const { return m_appVersion; }
    // The version stored by the previous launch; nothing when none was stored.
    const std::optional<std::string>& oldAppVersion() const { return m_oldAppVersion; }
    // The save-result page configuration ("result_config").
    const std::optional<SaveResultKits>& saveResultKits() const { return m_saveResultKits; }
    // The country from remote configuration; "unknown" until one arrived.
    const std::string& county() const { return m_county; }
    // The app's store page.
    const std::string& iTunesUrl() const { return m_iTunesUrl; }
    // The user-default key of the appearance.
    const std::string& kAppearanceKey() const { return m_kAppearanceKey; }
    // The applied appearance: 0 follow the system, 1 light, 2 dark.
    int appearance() const { return m_appearance; }
    void setAppearance(int appearance) { m_appearance = appearance; }
    // The last known reachability.
    bool isReachable() const { return m_isReachable; }

    // Resource addresses: the resource host + a fixed path + the app version. The host is the one stored
    // under "kResourceHost" (read at every call, so a switch takes effect at once) when it is a resource
    // host (AppSettings::isResourceHost), else the primary host. Nothing when the text is not a valid URL.
    std::optional<core::URL> stickerPacksURL() const;
    std::optional<core::URL> backgroundPacksURL() const;
    std::optional<core::URL> shapePacksURL() const;
    std::optional<core::URL> fontPacksURL() const;
    std::optional<core::URL> versionURL() const;
    std::optional<core::URL> templatePacksURL() const;
    std::string policyURL() const;
    std::string termsURL() const;

    // Reads the reachability again and posts "NetworkReachableChanged" with the old and new value, also
    // when it did not change. Called by the reachability watch.
    void reachabilityChanged();
    // The activation handler: takes the prompt hints, and, when `changed`, the remote resource host, then
    // the country and the save-result configuration from `service`.
    void loadRemoteConfig(bool changed, const net::RemoteConfig& service);

private:
    explicit AppConfig(Services services);
    void start();
    void fetchHandler(bool succeeded);
    std::string resourceBase() const;
    std::optional<core::URL> resourceURL(const char* path) const;
    core::UserDefaults& defaults() const { return *m_services.defaults; }

    Services m_services;
    std::uint64_t m_reachabilityListener{0};

    std::optional<PromptHintMap> m_aiAvatarPromptHintMap;
    std::optional<PromptHintMap> m_aiBGPromptHintMap;
    std::string m_appVersion;
    std::optional<std::string> m_oldAppVersion;
    std::optional<SaveResultKits> m_saveResultKits;
    std::string m_county{"unknown"};
    std::string m_iTunesUrl;
    std::string m_kAppearanceKey{"kAppearanceKey"};
    int m_appearance{0};
    bool m_isReachable{false};
};

// The base URL (ending in "/") under which relative resource paths resolve: the string stored under
// "kResourceHost" when it is a resource host (AppSettings::isResourceHost), else the primary host. Read
// at every call, so a switch takes effect at once. Any thread.
std::string resourceHost();
std::string resourceHost(const core::UserDefaults& defaults, const AppSettings& settings);

// Points "kResourceHost" at the other host after a failed download from `host` (the host name of the
// failed address): the fallback host when `host` is the primary host's name, else (nothing included) the
// primary host. Repeated failures thus alternate between the two. Any thread.
void switchResourceHost(const std::optional<std::string>& host);
void switchResourceHost(const std::optional<std::string>& host, core::UserDefaults& defaults,
                        const AppSettings& settings);

} // namespace foundation
