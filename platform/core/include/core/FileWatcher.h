#pragma once

#include <core/DispatchQueue.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace core {

// Watches a folder tree (inotify): folders made or moved into it later are watched too; links to
// folders are not followed. Changes read close together are coalesced into one batch and delivered
// on the given queue, in the order they happened:
//   Created   a file was written and closed, or a folder was made (a file still being written is
//             reported once it is closed),
//   MovedIn   a file or folder was moved into a watched folder (each file of a moved folder too),
//   MovedOut  moved out of a watched folder,
//   Removed   deleted.
// When the kernel's event queue overflows, or a folder cannot be watched, events were or will be
// missed: that is logged once and reported as one Rescan change (empty path), after which the
// receiver should look at the whole tree again.
//
// The handler runs on `queue`; none starts after the watcher is destroyed. Not copyable.
class FileWatcher {
public:
    struct Change {
        enum class Kind { Created, MovedIn, MovedOut, Removed, Rescan };
        Kind kind{Kind::Rescan};
        std::filesystem::path path; // absolute; empty for Rescan

        bool operator==(const Change&) const = default;
    };
    using Handler = std::function<void(std::vector<Change>)>;

    struct Options {
        // How long the watcher waits for further events before delivering what it has.
        double coalesceSeconds{0.05};
        // Test seam: a folder for which this answers true cannot be watched (as when the system's
        // watch limit is reached).
        std::function<bool(const std::filesystem::path& folder)> refuseWatchForTesting;
    };

    FileWatcher(std::filesystem::path root, DispatchQueue queue, Handler handler);
    FileWatcher(std::filesystem::path root, DispatchQueue queue, Handler handler, Options options);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // False when the watch could not start at all (no inotify, or the root is not a folder).
    bool isWatching() const;

    // Test seam: behaves as if the kernel had reported a queue overflow.
    void simulateOverflowForTesting();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace core
