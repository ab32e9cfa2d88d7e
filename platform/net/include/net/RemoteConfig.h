#pragma once

#include <net/HttpError.h>
#include <net/HttpOwner.h>
#include <net/RemoteConfigValue.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {

class HttpClient;

// Values that a JSON document at a configured address can change without a new build. Three layers:
// built-in defaults (setDefaults), the last fetched document, and the active values that readers see.
// A fetch only stores what it got; activate() makes it visible and says whether anything changed. The
// fetched and active values are kept in a file, so a new process starts with the values of the last.
//
// The document is one JSON object; each member is one key. Completions run on the main queue. Readers
// may call configValue() from any thread.
class RemoteConfig {
public:
    enum class FetchStatus { NoFetchYet, Success, Failure };
    using FetchCompletion = std::function<void(FetchStatus status, std::optional<HttpError> error)>;
    using ActivateCompletion = std::function<void(bool changed)>;

    // The program's instance: the address and interval of NetworkSettings::current(), the shared HTTP
    // client, the file "RemoteConfig.json" beside the documents folder.
    static RemoteConfig& shared();

    RemoteConfig(std::string url, double minimumFetchInterval, std::filesystem::path storeFile,
                 HttpClient& client);
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Built-in values (a JSON object) answered for keys the active values lack. Later calls replace them.
    void setDefaults(nlohmann::json values);

    // Fetches unless the last successful fetch is younger than `expirationSeconds` (then it reports
    // Success at once without asking the server). A reply that is not 2xx or not a JSON object is a
    // Failure and keeps what was fetched before. A fetch asked for while one is running joins it: one
    // request, one log line on failure, and every caller gets its outcome, in the order they asked.
    void fetch(double expirationSeconds, FetchCompletion completion);
    // With the configured minimum interval.
    void fetch(FetchCompletion completion);

    // Makes the last fetched values the active ones. `changed` is true when they differ from what was
    // active; false when nothing was fetched or the values are the same.
    void activate(ActivateCompletion completion);

    RemoteConfigValue configValue(const std::string& key) const;
    FetchStatus lastFetchStatus() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    HttpClient& m_client;
    HttpOwner m_owner;
};

} // namespace net
