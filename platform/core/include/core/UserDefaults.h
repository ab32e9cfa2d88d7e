#pragma once

#include <core/PropertyValue.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

// Typed preferences stored as one JSON object in a file. Reads come from memory; every change is saved in
// the background by one serial writer that always writes the newest state, atomically (temporary file +
// rename), so a newer snapshot is never replaced by an older one and a crash leaves the old file or the new
// one. Registered defaults answer for keys that were never set; they are not saved. Any thread; concurrent
// setters of one key: the last one to run wins.
//
// Getters answer nothing when the key is absent or holds another kind of value; numbers and Booleans read
// as one another (see PropertyValue::toBool()).
class UserDefaults {
public:
    // The program's defaults: "UserDefaults.json" in FileManager::homeDirectory() (beside Documents).
    static UserDefaults& standard();

    // Defaults kept in `file`, loaded now. An unreadable or malformed file is logged and treated as empty.
    explicit UserDefaults(std::filesystem::path file);
    // Waits for pending saves.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<PropertyValue> object(const std::string& key) const;
    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<std::int64_t> integerForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Nothing when any element is not a string.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    std::optional<PropertyValue::Dictionary> dictionaryForKey(const std::string& key) const;

    // Setting a null value removes the key.
    void setObject(const std::string& key, PropertyValue value);
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setInteger(const std::string& key, std::int64_t value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void setString(const std::string& key, std::string value) { setObject(key, std::move(value)); }
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void setDictionary(const std::string& key, PropertyValue::Dictionary value) {
        setObject(key, std::move(value));
    }
    void removeObject(const std::string& key);

    // Values answered for keys that were never set (or were removed). Later registrations win.
    void registerDefaults(const PropertyValue::Dictionary& defaults);

    // Waits until the current state is on disk. False when the last save failed.
    bool synchronize();

    const std::filesystem::path& file() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace core
