/*
 * Finds resources in a bundle folder, reads its Info.plist and looks up localised strings. Copies
 * of a bundle share one cache, so a property list or strings table loaded through one copy serves
 * the others. Path and string lookups both try the bundle's root first and then the .lproj folder
 * that fits the locale variables of the environment. The cache has its own mutex, while a global
 * one guards the choice of the main bundle.
 */
#include <core/Bundle.h>

#include <core/FileManager.h>
#include <core/PropertyList.h>
#include <core/StringsTable.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace core {

namespace fs = std::filesystem;

struct Bundle::Cache {
    // Guards the fields below. Info.plist and the strings tables are also loaded while it is held,
    // so two threads never parse the same file twice for one cache.
    std::mutex mutex;
    // Empty until first asked for; afterwards an empty dictionary stands for a missing or unusable
    // Info.plist.
    std::optional<PropertyValue::Dictionary> info;
    // Keyed by file path; an empty optional remembers a missing or broken table.
    std::map<fs::path, std::optional<StringsTable>> tables;
    // The folder's localisations as listed at its modification time `listedAt`.
    std::optional<std::vector<std::string>> localizations;
    fs::file_time_type listedAt;
};

namespace {

// Guards g_mainFolder and the bundle kept inside Bundle::main().
std::mutex g_mainMutex;
std::optional<fs::path> g_mainFolder;

// The running executable's folder, read from Linux's /proc, or the working directory if that link
// cannot be read.
fs::path programFolder() {
    std::error_code error;
    auto program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : program.parent_path();
}

// "zh_TW.UTF-8@euro" → candidate localisation names, most specific first.
std::vector<std::string> candidatesFor(std::string locale) {
    // Without a '.' or '@' the search gives npos, and substr() then keeps the whole name.
    locale = locale.substr(0, locale.find_first_of(".@"));
    std::vector<std::string> candidates;
    // These locales name no language, so they add no candidates and the caller moves on to its
    // next wanted locale.
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return candidates;
    std::string dashed = locale;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    std::string language = locale.substr(0, locale.find_first_of("_-"));
    candidates.push_back(dashed);
    candidates.push_back(locale);
    // Chinese localisations may be named by script instead of region: zh_TW gives zh-TW, zh_TW,
    // zh-Hant, zh, and zh_CN has zh-Hans in third place.
    if (language == "zh") {
        bool traditional = dashed == "zh-TW" || dashed == "zh-HK" || dashed == "zh-MO";
        candidates.push_back(traditional ? "zh-Hant" : "zh-Hans");
    }
    candidates.push_back(language);
    return candidates;
}

} // namespace

Bundle::Bundle(Path folder) : m_folder(std::move(folder)), m_cache(std::make_shared<Cache>()) {}

Bundle Bundle::main() {
    std::lock_guard lock(g_mainMutex);
    // One bundle object, so its tables are parsed once.
    static std::optional<Bundle> cached;
    fs::path folder = g_mainFolder ? *g_mainFolder : programFolder();
    // A changed folder replaces the cached bundle; copies handed out earlier keep their old folder
    // and cache.
    if (!cached || cached->m_folder != folder)
        cached.emplace(folder);
    return *cached;
}

void Bundle::setMainBundleFolder(Path folder) {
    std::lock_guard lock(g_mainMutex);
    g_mainFolder = std::move(folder);
}

// Asks the dynamic linker which file holds the given address, then looks for the named folder
// beside that file.
std::optional<Bundle> Bundle::forLibrary(const void* addressInLibrary, std::string_view bundleName) {
    Dl_info info{};
    if (!dladdr(addressInLibrary, &info) || !info.dli_fname)
        return std::nullopt;
    std::error_code error;
    // Links are resolved first, so the bundle is sought beside the real library and not beside a
    // symlink to it.
    fs::path library = fs::canonical(info.dli_fname, error);
    if (error)
        return std::nullopt;
    fs::path folder = library.parent_path() / std::string(bundleName);
    if (!FileManager::isDirectory(folder))
        return std::nullopt;
    return Bundle(folder);
}

std::optional<Bundle::Path> Bundle::path(std::string_view name, std::string_view type,
                                         std::string_view subdirectory) const {
    std::string file(name);
    if (!type.empty())
        file += "." + std::string(type);
    // The root comes first, so an unlocalised file wins over a localised one of the same name. For
    // "logo", "png" and "img" with German chosen, the order is img/logo.png, then
    // de.lproj/img/logo.png.
    std::vector<fs::path> folders{m_folder};
    for (auto& localization : preferredLocalizations())
        folders.push_back(m_folder / (localization + ".lproj"));
    for (auto& folder : folders) {
        auto candidate = (subdirectory.empty() ? folder : folder / std::string(subdirectory)) / file;
        if (FileManager::fileExists(candidate))
            return candidate;
    }
    return std::nullopt;
}

// The reference outlives the lock. That works because the dictionary is filled once and never
// assigned again, so it stays valid as long as the cache exists.
const PropertyValue::Dictionary& Bundle::infoDictionary() const {
    std::lock_guard lock(m_cache->mutex);
    if (!m_cache->info) {
        auto loaded = PropertyList::load(m_folder / "Info.plist");
        auto* dictionary = loaded ? loaded->asDictionary() : nullptr;
        m_cache->info = dictionary ? *dictionary : PropertyValue::Dictionary{};
    }
    return *m_cache->info;
}

// The pointer leads into the cached dictionary and must not be used after the last bundle sharing
// that cache is gone.
const PropertyValue* Bundle::infoValue(const std::string& key) const {
    auto& info = infoDictionary();
    auto found = info.find(key);
    return found == info.end() ? nullptr : &found->second;
}

std::optional<std::string> Bundle::version() const {
    auto* value = infoValue("CFBundleShortVersionString");
    // A value of another type, such as a number, counts as absent.
    return value && value->isString() ? std::optional(*value->asString()) : std::nullopt;
}

std::optional<std::string> Bundle::build() const {
    auto* value = infoValue("CFBundleVersion");
    return value && value->isString() ? std::optional(*value->asString()) : std::nullopt;
}

std::vector<std::string> Bundle::localizations() const {
    // Every path and string lookup asks for these, and listing the folder each time shows in start-up
    // times. A listing is kept while the folder's modification time (which adding or removing a
    // localisation changes) stays; one changed within the last seconds is listed again every time, as
    // the clock stamping it is coarser than the changes that may follow.
    std::error_code error;
    const auto stamp = fs::last_write_time(m_folder, error);
    const bool settled = !error && stamp < fs::file_time_type::clock::now() - std::chrono::seconds(2);
    if (settled) {
        std::lock_guard lock(m_cache->mutex);
        if (m_cache->localizations && m_cache->listedAt == stamp)
            return *m_cache->localizations;
    }
    // The folder is listed without the lock, so two threads may both do it; the later one just
    // overwrites the stored list.
    std::vector<std::string> names;
    for (auto& name : FileManager::contentsOfDirectory(m_folder).value_or(std::vector<std::string>{})) {
        fs::path entry = m_folder / name;
        if (entry.extension() == ".lproj" && FileManager::isDirectory(entry))
            names.push_back(entry.stem().string());
    }
    if (settled) {
        std::lock_guard lock(m_cache->mutex);
        m_cache->localizations = names;
        m_cache->listedAt = stamp;
    }
    return names;
}

// Gives at most one name: the first match in the user's order of preference, else "en", else the
// first available one, which is the alphabetically first because the directory listing is sorted.
std::vector<std::string> Bundle::preferredLocalizations() const {
    auto available = localizations();
    if (available.empty())
        return {};
    std::vector<std::string> wanted;
    // LANGUAGE is a colon-separated priority list: "de:fr" wants de before fr, and both before the
    // locale variables below.
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            wanted.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // Only the first of these that is set and not empty counts, hence the break.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) {
            wanted.emplace_back(value);
            break;
        }
    for (auto& locale : wanted)
        for (auto& candidate : candidatesFor(locale))
            if (std::find(available.begin(), available.end(), candidate) != available.end())
                return {candidate};
    if (std::find(available.begin(), available.end(), "en") != available.end())
        return {"en"};
    return {available.front()};
}

std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view table) const {
    std::string tableFile = std::string(table.empty() ? "Localizable" : table) + ".strings";
    std::vector<fs::path> files{m_folder / tableFile};
    // preferredLocalizations() locks the cache's mutex itself. The mutex is not recursive, so this
    // call has to come before the lock in the loop below.
    for (auto& localization : preferredLocalizations())
        files.push_back(m_folder / (localization + ".lproj") / tableFile);
    for (auto& file : files) {
        std::lock_guard lock(m_cache->mutex);
        auto found = m_cache->tables.find(file);
        if (found == m_cache->tables.end())
            found = m_cache->tables.emplace(file, StringsTable::load(file)).first;
        // A table that is missing, or that lacks the key, lets the search go on to the next file.
        if (found->second)
            if (auto* text = found->second->find(key))
                return *text;
    }
    // With no translation found, the caller's default is used, or the key itself if the default is
    // empty.
    return std::string(value.empty() ? key : value);
}

} // namespace core
