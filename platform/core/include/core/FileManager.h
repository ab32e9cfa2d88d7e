#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// File-system helpers and the program's folders. Failures are reported by the result, never thrown.
// Any thread.
class FileManager {
public:
    using Path = std::filesystem::path;

    // Who may read a file the program makes.
    enum class NewFileAccess {
        // Its owner alone (mode 0600): the program's own state.
        Owner,
        // Whoever the process's umask lets read a new file (0644 under umask 022): pictures made for the
        // user, which other programs open.
        Umask,
    };

    // The program's data folder: $CORVANE_HOME when set, else $XDG_DATA_HOME/corvane (by default
    // ~/.local/share/corvane). Created on first use.
    static Path homeDirectory();
    // homeDirectory()/Documents, created on first use.
    static Path documentsDirectory();
    // A folder only this user can enter (mode 0700): $CORVANE_HOME/tmp when CORVANE_HOME is set, else
    // $XDG_CACHE_HOME/corvane/tmp (by default ~/.cache/corvane/tmp). Created on first use.
    static Path temporaryDirectory();
    // The user's pictures folder: XDG_PICTURES_DIR as set in user-dirs.dirs ($XDG_CONFIG_HOME, by
    // default ~/.config), else ~/Pictures. Not created: it may not exist.
    static Path picturesDirectory();

    // True for anything at `path`, a dangling symbolic link included.
    static bool fileExists(const Path& path);
    static bool isDirectory(const Path& path);
    // Creates the folder, and with `intermediates` its missing parents. True when it exists afterwards.
    static bool createDirectory(const Path& path, bool intermediates = true);
    // Copies a file or a folder tree. Never overwrites: false when anything exists at `to`.
    static bool copyItem(const Path& from, const Path& to);
    // Copies the bytes of one file into a new file `to` with the mode `access` gives a new file, whatever
    // the mode of `from`. Never overwrites: false when anything exists at `to`; a partial copy is removed.
    static bool copyFile(const Path& from, const Path& to, NewFileAccess access);
    // Removes a file or a folder tree. False when nothing was there or it could not be removed.
    static bool removeItem(const Path& path);
    // Names of the entries of a folder (hidden ones included), sorted by name. Nothing when unreadable.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const Path& path);

    // Bytes free for an unprivileged user, and total bytes, of the file system holding `path`.
    static std::optional<std::uint64_t> freeDiskSpace(const Path& path);
    static std::optional<std::uint64_t> totalDiskSpace(const Path& path);

    static std::optional<std::string> readFile(const Path& path);
    // Replaces (or creates) `path` with `bytes` so that readers only ever see the old or the new file:
    // writes a temporary file in the same folder, flushes it to disk, then renames it over `path`. On
    // failure the temporary file is removed and the old file is left alone. The file gets the mode of a
    // new file for `access`, also when it replaces one.
    static bool writeAtomically(const Path& path, std::string_view bytes,
                                NewFileAccess access = NewFileAccess::Owner);

    // Removes the temporary files writeAtomically() leaves when the process ends between writing and
    // renaming (".<name>.tmp-XXXXXX", regular files only) that were last changed more than `age` ago, in
    // `folder` and its sub-folders; links are never followed. Returns how many were removed.
    static std::size_t removeAbandonedTemporaryFiles(const Path& folder, std::chrono::seconds age);

    // Test seam: called after writeAtomically() has completed its temporary file and before the rename,
    // so a test can end the process right there. Empty to remove.
    static void setBeforeReplaceHookForTesting(std::function<void(const Path& temporaryFile)> hook);
};

} // namespace core
