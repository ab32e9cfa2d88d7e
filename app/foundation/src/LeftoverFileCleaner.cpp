#include <foundation/AppSettings.h>
#include <foundation/LeftoverFileCleaner.h>

#include <media/PhotoLibrary.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace foundation {

namespace {

namespace fs = std::filesystem;

// The folder of the temporary folder where the HTTP client keeps downloads that have no destination.
constexpr std::string_view kDownloadsFolderName = "Downloads";
constexpr std::string_view kResultDownloadPrefix = "download-";
constexpr std::string_view kDownloadPartialInfix = ".part-";
constexpr std::string_view kListPartialSuffix = ".part";
// The HTTP client keeps at most this many characters of an address's last component in a name.
constexpr std::size_t kMaxDownloadNameLength = 64;
// Process ids and transfer numbers are 64-bit at most.
constexpr std::size_t kMaxNumberLength = 20;
constexpr std::size_t kUUIDLength = 36;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes a decimal number off the front of `text`; false when there is none.
bool takeNumber(std::string_view& text) {
    const auto digits = std::size_t(std::find_if_not(text.begin(), text.end(), isDigit) - text.begin());
    if (digits == 0 || digits > kMaxNumberLength)
        return false;
    text.remove_prefix(digits);
    return true;
}

bool isNumber(std::string_view text) {
    return takeNumber(text) && text.empty();
}

// "download-<pid>-<n>", with "-<name>" when the address had a last component: the name the HTTP client
// gives a download without a destination, such as an AI result.
bool isResultDownload(std::string_view name) {
    if (!name.starts_with(kResultDownloadPrefix))
        return false;
    name.remove_prefix(kResultDownloadPrefix.size());
    if (!takeNumber(name) || !name.starts_with('-'))
        return false;
    name.remove_prefix(1);
    if (!takeNumber(name))
        return false;
    if (name.empty())
        return true;
    if (!name.starts_with('-'))
        return false;
    name.remove_prefix(1);
    const bool safe = std::all_of(name.begin(), name.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
               c == '_';
    });
    return !name.empty() && name.size() <= kMaxDownloadNameLength && safe;
}

bool isUUID(std::string_view text) {
    if (text.size() != kUUIDLength)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !(isDigit(c) || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// ".<name>.part-<n>": the file the HTTP client writes a download with a destination to until it is whole
// (a package, or a list's own partial file below).
bool isClientPartial(std::string_view name) {
    if (!name.starts_with('.'))
        return false;
    name.remove_prefix(1);
    const auto infix = name.rfind(kDownloadPartialInfix);
    return infix != std::string_view::npos && infix > 0 &&
           isNumber(name.substr(infix + kDownloadPartialInfix.size()));
}

// ".<name>.<UUID>.part": the file a list is downloaded to and checked in before it replaces the list.
bool isListPartial(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kListPartialSuffix))
        return false;
    name.remove_prefix(1);
    name.remove_suffix(kListPartialSuffix.size());
    // The name, a dot, the UUID.
    return name.size() > kUUIDLength + 1 && name[name.size() - kUUIDLength - 1] == '.' &&
           isUUID(name.substr(name.size() - kUUIDLength));
}

// Removes `entry` when it is a regular file, not a link, last changed before `cutoff`.
bool removeWhenStale(const fs::directory_entry& entry, fs::file_time_type cutoff) {
    std::error_code error;
    if (entry.is_symlink(error) || !entry.is_regular_file(error))
        return false;
    const auto changed = entry.last_write_time(error);
    return !error && changed < cutoff && fs::remove(entry.path(), error);
}

// The partial downloads in `folder` and its sub-folders; links to folders are not followed.
std::size_t removePartialDownloads(const fs::path& folder, fs::file_time_type cutoff) {
    std::size_t removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const auto name = walk->path().filename().string();
        if ((isClientPartial(name) || isListPartial(name)) && removeWhenStale(*walk, cutoff))
            ++removed;
    }
    return removed;
}

// The result downloads directly in `folder`, unless the folder itself is a link.
std::size_t removeResultDownloads(const fs::path& folder, fs::file_time_type cutoff) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return 0;
    std::size_t removed = 0;
    fs::directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::directory_iterator(); walk.increment(error)) {
        if (isResultDownload(walk->path().filename().string()) && removeWhenStale(*walk, cutoff))
            ++removed;
    }
    return removed;
}

} // namespace

LeftoverFileCleaner::Folders LeftoverFileCleaner::standardFolders() {
    Folders folders;
    const auto temporary = core::FileManager::temporaryDirectory();
    folders.appFolders = {core::FileManager::homeDirectory(), temporary};
    const std::string& configured = AppSettings::current().photoLibraryFolder;
    folders.libraryRoot = media::PhotoLibrary::resolveRoot(
        configured.empty() ? std::nullopt : std::optional<std::filesystem::path>(configured));
    folders.downloadsFolder = temporary / kDownloadsFolderName;
    return folders;
}

void LeftoverFileCleaner::start(Folders folders, std::function<void(std::size_t)> completion) {
    core::DispatchQueue::global().async([folders = std::move(folders), completion = std::move(completion)] {
        const std::size_t removed = clean(folders);
        if (completion)
            core::DispatchQueue::main().async([completion, removed] { completion(removed); });
    });
}

std::size_t LeftoverFileCleaner::clean(const Folders& folders) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(kMinimumAge);
    const auto cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    for (const auto& folder : folders.appFolders) {
        removed += core::FileManager::removeAbandonedTemporaryFiles(folder, age);
        removed += removePartialDownloads(folder, cutoff);
    }
    if (!folders.libraryRoot.empty())
        removed += media::PhotoLibrary::removeAbandonedStaging(folders.libraryRoot, age);
    if (!folders.downloadsFolder.empty())
        removed += removeResultDownloads(folders.downloadsFolder, cutoff);
    if (removed > 0)
        core::Logger::info("removed " + std::to_string(removed) + " files left by an earlier run");
    return removed;
}

} // namespace foundation
