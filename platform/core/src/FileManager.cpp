/*
 * Handles file-system work: it derives the folders for data, temporary files and pictures from
 * environment variables, and copies, lists, reads, writes and removes files. Failed operations are
 * mostly reported as false or an empty optional. Atomic writing goes through a temporary file
 * beside the target, and the clean-up routine finds abandoned ones by the same naming scheme, so
 * the two must change together.
 */
#include <core/FileManager.h>

#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace fs = std::filesystem;

namespace {

// Guards the hook, which may be set while another thread is writing a file.
std::mutex g_hookMutex;
std::function<void(const fs::path&)> g_beforeReplaceHook;

fs::path environmentPath(const char* name) {
    // An empty variable counts as unset, which is also the rule for the XDG variables.
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

fs::path userHome() {
    auto home = environmentPath("HOME");
    return home.empty() ? fs::temp_directory_path() : home;
}

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;
// Six places with 62 possible characters give about 57 billion names, so even a second attempt is
// rare.
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kCopyChunk = 1 << 16;

// Modes asked of open(); the kernel takes the umask off.
mode_t modeFor(FileManager::NewFileAccess access) {
    return access == FileManager::NewFileAccess::Owner
               ? S_IRUSR | S_IWUSR
               : S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
}

// Creates a new file named `prefix` + six random letters or digits (mkstemp's names, with the mode
// chosen here rather than mkstemp's fixed 0600). The descriptor, or -1; `path` is the name taken.
int createTemporary(const std::string& prefix, mode_t mode, fs::path& path) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread has its own generator, so no lock is needed.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < kTemporarySuffixLength; ++i)
            name += kLetters[pick(random)];
        // O_EXCL makes the kernel refuse a name that exists, even as a symlink, so the file is
        // certain to be new. Only such a clash is worth another attempt; other errors would not go
        // away with a new name.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Copies what is left to read of `from` to `to`.
bool copyBytes(int from, int to) {
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        // A signal can interrupt the read before any data arrived, so it is repeated. Zero bytes
        // mean the end of the file and count as success.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!detail::writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

// A name writeAtomically() gives its temporary files: "." + the final name + ".tmp-" + six letters or
// digits.
bool isAtomicWriteTemporary(std::string_view name) {
    // The shortest match has a one-character final name, as in ".a.tmp-Xy12Z9": 1 + 1 + 5 + 6 = 13
    // characters. The test also keeps the offsets below from wrapping round.
    if (name.size() < 1 + 1 + kTemporaryInfix.size() + kTemporarySuffixLength || name.front() != '.')
        return false;
    const std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
    const std::string_view infix =
        name.substr(name.size() - kTemporarySuffixLength - kTemporaryInfix.size(), kTemporaryInfix.size());
    return infix == kTemporaryInfix && std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// Errors are dropped and the path is returned either way, so a folder that could not be made only
// shows when it is used.
fs::path ensured(fs::path path, fs::perms permissions = fs::perms::none) {
    std::error_code error;
    fs::create_directories(path, error);
    if (permissions != fs::perms::none)
        fs::permissions(path, permissions, fs::perm_options::replace, error);
    return path;
}

// The XDG_PICTURES_DIR line of a user-dirs.dirs file: a quoted "$HOME/..." or absolute path. Anything
// else (a relative path, the home folder itself, which the format uses to switch a folder off) is no
// answer.
fs::path picturesFromUserDirs(const fs::path& file, const fs::path& home) {
    std::ifstream in(file);
    std::string line;
    fs::path found;
    // The whole file is read, and the last usable line wins.
    while (std::getline(in, line)) {
        static constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.rfind(kKey, 0) != 0)
            continue;
        std::string value = line.substr(kKey.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        fs::path path;
        if (value.rfind("$HOME/", 0) == 0)
            path = home / value.substr(6);
        else if (!value.empty() && value.front() == '/')
            path = value;
        // Appending an empty part gives both paths a trailing slash, so "$HOME/" and a home folder
        // written without the slash compare as equal.
        if (!path.empty() && (path / "").lexically_normal() != (home / "").lexically_normal())
            found = path.lexically_normal();
    }
    return found;
}

} // namespace

fs::path FileManager::homeDirectory() {
    // CORVANE_HOME is taken as it stands. Without it the folder is "corvane" under XDG_DATA_HOME,
    // or under ~/.local/share if that is unset too.
    auto home = environmentPath("CORVANE_HOME");
    if (home.empty()) {
        auto data = environmentPath("XDG_DATA_HOME");
        home = (data.empty() ? userHome() / ".local" / "share" : data) / "corvane";
    }
    return ensured(home);
}

fs::path FileManager::documentsDirectory() {
    return ensured(homeDirectory() / "Documents");
}

fs::path FileManager::temporaryDirectory() {
    auto home = environmentPath("CORVANE_HOME");
    fs::path folder;
    if (!home.empty()) {
        folder = home / "tmp";
    } else {
        auto cache = environmentPath("XDG_CACHE_HOME");
        folder = (cache.empty() ? userHome() / ".cache" : cache) / "corvane" / "tmp";
    }
    // The owner-only mode is requested on every call, so it also applies to a folder that already
    // existed with wider access.
    return ensured(folder, fs::perms::owner_all);
}

// Unlike the folders above, this one is only named and not created.
fs::path FileManager::picturesDirectory() {
    const auto home = userHome();
    auto config = environmentPath("XDG_CONFIG_HOME");
    auto pictures =
        picturesFromUserDirs((config.empty() ? home / ".config" : config) / "user-dirs.dirs", home);
    return pictures.empty() ? home / "Pictures" : pictures;
}

bool FileManager::fileExists(const Path& path) {
    std::error_code error;
    // Links are not followed, so a dangling symlink counts as existing; isDirectory() below does
    // follow them.
    return fs::exists(fs::symlink_status(path, error));
}

bool FileManager::isDirectory(const Path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool FileManager::createDirectory(const Path& path, bool intermediates) {
    std::error_code error;
    if (intermediates)
        fs::create_directories(path, error);
    else
        fs::create_directory(path, error);
    // Judged by the outcome, not by the error, so a folder that was already there counts as
    // success.
    return isDirectory(path);
}

bool FileManager::copyItem(const Path& from, const Path& to) {
    std::error_code error;
    if (fileExists(to) || !fileExists(from))
        return false;
    auto status = fs::symlink_status(from, error);
    if (error)
        return false;
    if (fs::is_directory(status)) {
        // Links inside the tree are copied as links, so one that points to a parent folder cannot
        // send the copy round in circles.
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        return !error;
    }
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, error);
        return !error;
    }
    // copy_options::none fails when `to` appeared in the meantime.
    return fs::copy_file(from, to, fs::copy_options::none, error) && !error;
}

// Unlike copyItem(), this follows a symlink at `from` and gives the new file the requested mode
// instead of the source's.
bool FileManager::copyFile(const Path& from, const Path& to, NewFileAccess access) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // With O_EXCL an existing `to` fails here, so the removal below only concerns a file created
    // by this call.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeFor(access));
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyBytes(in, out);
    // close() can report a delayed write error, so its result counts. It stands first in the
    // expression so that the descriptor is closed even after a failed copy.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) {
        std::error_code error;
        fs::remove(to, error);
    }
    return ok;
}

bool FileManager::removeItem(const Path& path) {
    std::error_code error;
    auto removed = fs::remove_all(path, error);
    // remove_all() returns the number of things deleted, so a path that did not exist gives 0 and
    // therefore false.
    return !error && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectory(const Path& path) {
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // Directories are read in no particular order; sorting makes the result repeatable, which
    // Bundle relies on when it falls back to the first localisation.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::uint64_t> FileManager::freeDiskSpace(const Path& path) {
    std::error_code error;
    auto info = fs::space(path, error);
    if (error)
        return std::nullopt;
    // This is the space an unprivileged process may use, which can be less than all that is free.
    return info.available;
}

std::optional<std::uint64_t> FileManager::totalDiskSpace(const Path& path) {
    std::error_code error;
    auto info = fs::space(path, error);
    if (error)
        return std::nullopt;
    return info.capacity;
}

std::optional<std::string> FileManager::readFile(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

// Writes the bytes to a temporary file, flushes it and renames it over the target, so a reader
// sees either the old content or the new, never a part. The temporary file lies in the target's
// own folder because rename() does not work across file systems.
bool FileManager::writeAtomically(const Path& path, std::string_view bytes, NewFileAccess access) {
    auto folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The temporary name is cut short so that it fits the file-name limit whenever the final name does.
    const std::string prefix =
        (folder / ("." + path.filename().string().substr(0, 200) + std::string(kTemporaryInfix))).string();
    // For a 250-byte final name, the temporary one has 1 + 200 + 5 + 6 = 212 bytes.
    fs::path temporary;
    int fd = createTemporary(prefix, modeFor(access), temporary);
    if (fd < 0)
        return false;
    // Flushed before the rename; otherwise a crash could leave the final name on data that never
    // reached the disk.
    bool ok = detail::writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        // Copied out so that the hook runs without the lock and may itself call the setter.
        std::function<void(const fs::path&)> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_beforeReplaceHook;
        }
        if (hook)
            hook(temporary);
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    }
    // The target has not been touched at this point, so only the temporary file has to go.
    if (!ok) {
        std::error_code error;
        fs::remove(temporary, error);
        return false;
    }
    // Make the rename itself durable.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so failing to open or flush the folder does not turn
    // the result into a failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// Searches the whole tree for files named like atomic-write temporaries and deletes those
// unchanged for longer than `age`; a younger one may belong to a write still under way. Returns
// the number deleted.
std::size_t FileManager::removeAbandonedTemporaryFiles(const Path& folder, std::chrono::seconds age) {
    const auto cutoff = fs::file_time_type::clock::now() - age;
    std::size_t removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    // An error during the walk ends it early, and the count so far is returned.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::error_code ignored;
        // is_regular_file() follows links, so symlinks have to be ruled out separately.
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored) ||
            !isAtomicWriteTemporary(entry.path().filename().string()))
            continue;
        const auto changed = entry.last_write_time(ignored);
        // If the modification time cannot be read, the file's age is unknown and it is left alone.
        if (!ignored && changed < cutoff && fs::remove(entry.path(), ignored))
            ++removed;
    }
    return removed;
}

// The hook is called with the temporary file's path just before the rename; an empty function
// removes it.
void FileManager::setBeforeReplaceHookForTesting(std::function<void(const Path&)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_beforeReplaceHook = std::move(hook);
}

} // namespace core
