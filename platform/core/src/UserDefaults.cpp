/*
 * Keeps settings in memory and saves them to a JSON file. Lookups go through object(), which tries
 * the stored values and then the registered defaults; the typed getters convert its result. A
 * change takes effect in memory at once, raises the version and queues a save on the writer queue,
 * where a snapshot of the newest state is written, so quick changes may share one write.
 * synchronize() saves on that queue and waits for the outcome, and the destructor calls it.
 */
#include <core/UserDefaults.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include "PropertyValueJson.h"

#include <mutex>

namespace core {

// Held by shared pointer so that a queued save can keep it alive. The mutex guards values,
// registered and version.
struct UserDefaults::State {
    explicit State(std::filesystem::path path) : file(std::move(path)), writer("core.UserDefaults.writer") {}

    const std::filesystem::path file;
    mutable std::mutex mutex;
    PropertyValue::Dictionary values;
    PropertyValue::Dictionary registered;
    std::uint64_t version{0};

    // Writer queue only.
    std::uint64_t writtenVersion{0};
    bool lastWriteFailed{false};
    DispatchQueue writer;

    // Runs on the writer queue: saves the newest state unless it is already on disk.
    void saveLatest() {
        PropertyValue::Dictionary snapshot;
        std::uint64_t snapshotVersion;
        {
            std::lock_guard lock(mutex);
            // If three changes are made before the first queued save runs, that save writes
            // version 3 and the other two return here.
            if (version == writtenVersion)
                return;
            // Copied under the lock so that encoding and writing do not hold up readers.
            snapshot = values;
            snapshotVersion = version;
        }
        std::string text = detail::toJson(PropertyValue(std::move(snapshot))).dump(2);
        if (FileManager::writeAtomically(file, text)) {
            // Records the version of the snapshot, not the current one: a change made during the
            // write must still count as unsaved.
            writtenVersion = snapshotVersion;
            lastWriteFailed = false;
        } else {
            // writtenVersion stays behind, so the next save tries again.
            lastWriteFailed = true;
            Logger::error("could not save user defaults to " + file.string());
        }
    }
};

UserDefaults& UserDefaults::standard() {
    // Never destroyed: other threads may read defaults while the process exits.
    static UserDefaults* defaults = new UserDefaults(FileManager::homeDirectory() / "UserDefaults.json");
    return *defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : m_state(std::make_shared<State>(std::move(file))) {
    // A missing file is no error; the defaults simply start empty.
    if (!FileManager::fileExists(m_state->file))
        return;
    auto text = FileManager::readFile(m_state->file);
    // A failed read and a failed parse both end as null JSON, which the object check below
    // catches.
    nlohmann::json json = text ? core::json::parse(*text).value_or(nlohmann::json()) : nlohmann::json();
    if (!json.is_object()) {
        Logger::error("user defaults file " + m_state->file.string() + " is unreadable; starting empty");
        return;
    }
    PropertyValue loaded = detail::fromJson(json);
    // The version is not raised, so loading alone causes no write.
    if (auto* dictionary = loaded.asDictionary())
        m_state->values = *dictionary;
}

UserDefaults::~UserDefaults() {
    synchronize();
}

std::optional<PropertyValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(m_state->mutex);
    if (auto found = m_state->values.find(key); found != m_state->values.end())
        return found->second;
    if (auto found = m_state->registered.find(key); found != m_state->registered.end())
        return found->second;
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolForKey(const std::string& key) const {
    auto value = object(key);
    return value ? value->toBool() : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integerForKey(const std::string& key) const {
    auto value = object(key);
    return value ? value->toInteger() : std::nullopt;
}

std::optional<double> UserDefaults::doubleForKey(const std::string& key) const {
    auto value = object(key);
    return value ? value->toReal() : std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

// All or nothing: one item that is not a string makes the result empty-handed, while an empty
// array gives an empty vector.
std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isArray())
        return std::nullopt;
    std::vector<std::string> strings;
    for (auto& item : *value->asArray()) {
        if (!item.isString())
            return std::nullopt;
        strings.push_back(*item.asString());
    }
    return strings;
}

std::optional<PropertyValue::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return *value->asDictionary();
}

void UserDefaults::setObject(const std::string& key, PropertyValue value) {
    {
        std::lock_guard lock(m_state->mutex);
        // Storing null removes the key, so a registered default for it shows through again.
        if (value.isNull())
            m_state->values.erase(key);
        else
            m_state->values[key] = std::move(value);
        ++m_state->version;
    }
    // Captures the shared state rather than this, so the save does not depend on this object's
    // lifetime.
    m_state->writer.async([state = m_state] { state->saveLatest(); });
}

void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    PropertyValue::Array array(value.begin(), value.end());
    setObject(key, std::move(array));
}

void UserDefaults::removeObject(const std::string& key) {
    setObject(key, PropertyValue());
}

// Registered values are kept apart from the stored ones and never saved, so the version stays as
// it is. Registering a key again replaces its earlier default.
void UserDefaults::registerDefaults(const PropertyValue::Dictionary& defaults) {
    std::lock_guard lock(m_state->mutex);
    for (auto& [key, value] : defaults)
        m_state->registered[key] = value;
}

// Returns true when the newest state is on disk or nothing had to be saved. After a failed write
// the versions still differ, so calling this again retries it.
bool UserDefaults::synchronize() {
    return m_state->writer.sync([this] {
        m_state->saveLatest();
        return !m_state->lastWriteFailed;
    });
}

const std::filesystem::path& UserDefaults::file() const {
    return m_state->file;
}

} // namespace core
