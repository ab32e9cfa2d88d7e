/*
 * Fetches a JSON object of settings from a server, keeps it in a file between runs and answers
 * lookups by key. A fetched document is only held ready: lookups see it after activate has made it
 * the active one, and fall back to the defaults for keys it lacks. Concurrent fetches share one
 * request. The mutex in the state guards the values, and completions run without it, so they may
 * call back into the configuration.
 */
#include <net/RemoteConfig.h>

#include <net/HttpClient.h>
#include <net/NetworkSettings.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace net {

namespace {

// The document is small; anything larger is refused rather than held in memory.
constexpr std::uint64_t kDocumentLimit = 1 << 20;

double wallClockSeconds() {
    // The wall clock rather than a steady one, because the fetch time is stored and compared again
    // in a later run.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A JSON object kept whole: the configuration's values are whatever JSON the server sends.
struct JsonObject {
    nlohmann::json value;

    static JsonObject fromJson(const core::json::Json& json) {
        // Throwing here makes the decode of the stored file fail as a whole, so a value of the
        // wrong kind never becomes the configuration.
        if (!json.is_object())
            throw core::json::DecodeError("expected object, found " + core::json::typeName(json));
        return {json};
    }
};

// The file that keeps the values between runs.
struct StoredValues {
    std::optional<JsonObject> fetched;
    std::optional<JsonObject> active;
    std::optional<double> fetchTime;

    static StoredValues fromJson(const core::json::Json& json) {
        return {core::json::optionalField<JsonObject>(json, "fetched"),
                core::json::optionalField<JsonObject>(json, "active"),
                core::json::optionalField<double>(json, "fetchTime")};
    }
};

} // namespace

// Shared with queued blocks and the reply handler, which hold it weakly and so do not prolong its
// life.
struct RemoteConfig::State {
    std::string url;
    double minimumFetchInterval{0};
    std::filesystem::path storeFile;

    mutable std::mutex mutex;
    nlohmann::json defaults = nlohmann::json::object();
    // Null until something was fetched.
    nlohmann::json fetched;
    nlohmann::json active = nlohmann::json::object();
    double fetchTime{0};
    FetchStatus status{FetchStatus::NoFetchYet};
    // The callers of the fetch running now; null while none runs. A fetch asked for meanwhile joins it.
    std::shared_ptr<std::vector<FetchCompletion>> waiting;

    // Called from the constructor, before another thread can reach the state, hence no lock. The
    // status is not restored: after a restart it is NoFetchYet even when fetched values were read.
    void load() {
        auto text = core::FileManager::readFile(storeFile);
        if (!text)
            return;
        auto json = core::json::parse(*text);
        if (!json) {
            core::Logger::error("remote configuration: the stored values are unreadable and were dropped");
            return;
        }
        // Decoded in full before anything is assigned, so a bad file leaves the state as it was
        // instead of half filled.
        StoredValues stored;
        try {
            stored = core::json::decode<StoredValues>(*json);
        } catch (const core::json::DecodeError& error) {
            core::Logger::error(std::string("remote configuration: the stored values were dropped: ") +
                                error.what());
            return;
        }
        if (stored.fetched)
            fetched = std::move(stored.fetched->value);
        if (stored.active)
            active = std::move(stored.active->value);
        if (stored.fetchTime)
            fetchTime = *stored.fetchTime;
    }

    // Called with the mutex held.
    void save() const {
        // Each inner pair begins with a string, so the JSON library builds an object from this
        // list and not an array.
        nlohmann::json stored{{"fetched", fetched}, {"active", active}, {"fetchTime", fetchTime}};
        if (!core::FileManager::writeAtomically(storeFile, stored.dump()))
            core::Logger::error("remote configuration: the values could not be stored");
    }
};

RemoteConfig& RemoteConfig::shared() {
    // Never deleted, so the destructor does not run at exit.
    static RemoteConfig* config = [] {
        const auto& settings = NetworkSettings::current();
        return new RemoteConfig(settings.remoteConfigURL, settings.remoteConfigFetchInterval,
                                core::FileManager::homeDirectory() / "RemoteConfig.json",
                                HttpClient::shared());
    }();
    return *config;
}

RemoteConfig::RemoteConfig(std::string url, double minimumFetchInterval, std::filesystem::path storeFile,
                           HttpClient& client)
    : m_state(std::make_shared<State>()), m_client(client) {
    m_state->url = std::move(url);
    m_state->minimumFetchInterval = minimumFetchInterval;
    m_state->storeFile = std::move(storeFile);
    m_state->load();
}

RemoteConfig::~RemoteConfig() {
    m_client.cancel(m_owner);
}

void RemoteConfig::setDefaults(nlohmann::json values) {
    std::lock_guard lock(m_state->mutex);
    // Anything but an object counts as no defaults. The new set replaces the old one; the two are
    // not merged.
    m_state->defaults = values.is_object() ? std::move(values) : nlohmann::json::object();
}

void RemoteConfig::fetch(FetchCompletion completion) {
    fetch(m_state->minimumFetchInterval, std::move(completion));
}

void RemoteConfig::fetch(double expirationSeconds, FetchCompletion completion) {
    bool fresh = false;
    {
        std::lock_guard lock(m_state->mutex);
        // Fresh means that a document is held and is younger than the given age. With 43200, one
        // fetched 3600 seconds ago is served without a request, and one fetched 50000 seconds ago
        // is not. With 0, an age of 0 is already too old, because the comparison is strict.
        fresh = !m_state->fetched.is_null() && m_state->fetchTime > 0 &&
                wallClockSeconds() - m_state->fetchTime < expirationSeconds;
        // A fresh document counts as success, even if the latest request had failed.
        if (fresh)
            m_state->status = FetchStatus::Success;
    }
    if (fresh) {
        // Queued rather than called here, so the completion does not run before fetch returns.
        core::DispatchQueue::main().async([completion = std::move(completion)] {
            if (completion)
                completion(FetchStatus::Success, std::nullopt);
        });
        return;
    }

    // The app's configuration and the ads both ask at start-up: a reply still on its way is newer than
    // either asks for, so a second request would only be a second failure while offline.
    auto waiting = std::make_shared<std::vector<FetchCompletion>>();
    {
        std::lock_guard lock(m_state->mutex);
        // Looking for a running fetch and registering a new one happen under the same lock, so two
        // threads cannot both start a request. A caller that joins gets that request's outcome,
        // whatever expiration it gave.
        if (m_state->waiting) {
            m_state->waiting->push_back(std::move(completion));
            return;
        }
        waiting->push_back(std::move(completion));
        m_state->waiting = waiting;
    }

    auto request = HttpRequest::get(m_state->url);
    request.maxResponseBytes = kDocumentLimit;
    // The handler holds the state weakly but the list of callers strongly, so the callers are
    // still answered if the reply arrives after the state is gone.
    std::weak_ptr<State> weak = m_state;
    m_client.send(
        std::move(request),
        [weak, waiting](HttpResponse response) {
            auto state = weak.lock();
            std::optional<HttpError> error = response.error;
            nlohmann::json document;
            // An error from the transport takes precedence; a status is judged only when a reply
            // came through, so a plain 404 ends as HttpStatus.
            if (!error && !response.isSuccess())
                error = HttpError{HttpError::Code::HttpStatus,
                                  "the server answered with status " + std::to_string(response.status)};
            if (!error) {
                // Depth-limited: a value nested without bound could not be copied or stored.
                try {
                    auto parsed = core::json::parseDocument(response.body);
                    // Valid JSON of another kind, such as [1, 2], is refused, because lookups need
                    // keys.
                    if (parsed.is_object())
                        document = std::move(parsed);
                    else
                        error =
                            HttpError{HttpError::Code::BadContent, "the configuration is not a JSON object"};
                } catch (const core::json::DepthError&) {
                    error = HttpError{HttpError::Code::BadContent, "the configuration nests deeper than " +
                                                                       std::to_string(core::json::maxDepth) +
                                                                       " levels"};
                } catch (const core::json::DecodeError&) {
                    error = HttpError{HttpError::Code::BadContent, "the configuration is not a JSON object"};
                }
            }
            FetchStatus status = error ? FetchStatus::Failure : FetchStatus::Success;
            if (state) {
                std::lock_guard lock(state->mutex);
                state->status = status;
                // A failure changes only the status: the earlier document and its fetch time stay,
                // so a later fetch still judges freshness by the last success.
                if (!error) {
                    state->fetched = std::move(document);
                    state->fetchTime = wallClockSeconds();
                    state->save();
                }
                // From here on a fetch asks again; none joins this one any more.
                if (state->waiting == waiting)
                    state->waiting.reset();
            }
            if (error)
                core::Logger::info(std::string("remote configuration: fetch failed: ") +
                                   toString(error->code));
            // No lock is needed to walk the list: it was detached from the state above, so no
            // caller can join it now. A completion that calls fetch here begins afresh instead of
            // being added to the list being walked.
            for (const auto& completion : *waiting) {
                if (completion)
                    completion(status, error);
            }
        },
        m_owner);
}

void RemoteConfig::activate(ActivateCompletion completion) {
    std::weak_ptr<State> weak = m_state;
    // Switching on the main queue means that the active values do not change partway through a
    // block running there.
    core::DispatchQueue::main().async([weak, completion = std::move(completion)] {
        bool changed = false;
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            // The comparison covers the whole documents, so fetching identical content reports no
            // change and writes no file.
            if (!state->fetched.is_null() && state->fetched != state->active) {
                // Copied, not moved: fetch treats a null fetched document as never fetched and
                // would ask the server again.
                state->active = state->fetched;
                changed = true;
                state->save();
            }
        }
        // Outside the lock, so the completion can read the new values at once. It gets false if
        // the state is gone.
        if (completion)
            completion(changed);
    });
}

RemoteConfigValue RemoteConfig::configValue(const std::string& key) const {
    std::lock_guard lock(m_state->mutex);
    // The active document wins whenever it has the key, even with the value null: with a default
    // of 1 and an active null, the result is null from Remote. A key found in neither gives an
    // empty value.
    if (auto found = m_state->active.find(key); found != m_state->active.end())
        return RemoteConfigValue(*found, RemoteConfigValue::Source::Remote);
    if (auto found = m_state->defaults.find(key); found != m_state->defaults.end())
        return RemoteConfigValue(*found, RemoteConfigValue::Source::Default);
    return {};
}

RemoteConfig::FetchStatus RemoteConfig::lastFetchStatus() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}

} // namespace net
