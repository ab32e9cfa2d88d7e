#pragma once

#include <core/PropertyValue.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A folder of resources. The main bundle is the folder that holds the program; each shared library
// finds its own bundle beside itself (Bundle::forLibrary). Localised resources live in "<lang>.lproj"
// sub-folders; an ".lproj" folder opened as a Bundle is itself a bundle whose tables sit at its top.
// Copies share parsed tables. Any thread.
class Bundle {
public:
    using Path = std::filesystem::path;

    explicit Bundle(Path folder);

    // The folder of the running program, unless a host or a test chose another one.
    static Bundle main();
    static void setMainBundleFolder(Path folder);
    // The folder `bundleName` beside the shared library (or program) that contains `addressInLibrary`,
    // for example forLibrary(reinterpret_cast<const void*>(&someFunction), "Models.bundle").
    static std::optional<Bundle> forLibrary(const void* addressInLibrary, std::string_view bundleName);

    const Path& bundlePath() const { return m_folder; }

    // The file "<name>.<type>" (just "<name>" when type is empty) in `subdirectory` of the bundle, else in
    // the preferred localisation's folder. Nothing when it does not exist.
    std::optional<Path> path(std::string_view name, std::string_view type = {},
                             std::string_view subdirectory = {}) const;

    // The top-level dictionary of "Info.plist" (empty when missing or not a dictionary).
    const PropertyValue::Dictionary& infoDictionary() const;
    const PropertyValue* infoValue(const std::string& key) const;
    // CFBundleShortVersionString and CFBundleVersion.
    std::optional<std::string> version() const;
    std::optional<std::string> build() const;

    // Names of the ".lproj" folders without the extension, sorted.
    std::vector<std::string> localizations() const;
    // The localisation matching the system language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), else "en",
    // else the first one; empty when the bundle has none.
    std::vector<std::string> preferredLocalizations() const;

    // The text of `key` in the strings table `table` ("Localizable" when empty) of this bundle: the
    // table at the top of the bundle, else the one in the preferred localisation. When the key is
    // missing: `value` when it is not empty, else the key itself.
    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = {}) const;

private:
    struct Cache;
    Path m_folder;
    std::shared_ptr<Cache> m_cache;
};

} // namespace core
