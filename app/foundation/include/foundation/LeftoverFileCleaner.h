#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace foundation {

// At start-up, removes what an earlier run left behind when it died in the middle of a write or a
// download: the atomic writer's temporary files and the partial files of downloads in the app's own
// folders (sub-folders included), the downloaded results in the temporary downloads folder, and the
// photo library's staging items directly in the library's root. Only names the app makes are touched,
// never through a link, and only once older than ten minutes, so a write or download that another
// running instance has in hand stays.
class LeftoverFileCleaner {
public:
    static constexpr std::chrono::minutes kMinimumAge{10};

    struct Folders {
        // Searched with their sub-folders for the atomic writer's temporary files and for partial
        // downloads (".<name>.part-<n>", ".<name>.<UUID>.part").
        std::vector<std::filesystem::path> appFolders;
        // Searched (its top level only) for staging items; empty for none.
        std::filesystem::path libraryRoot;
        // Searched (its top level only) for downloads made without a destination of their own
        // ("download-<pid>-<n>-<name>"); empty for none.
        std::filesystem::path downloadsFolder;
    };

    // The app's data folder, its temporary folder, the root of the library its settings name and the
    // temporary folder's "Downloads".
    static Folders standardFolders();
    // Cleans on a background queue; `completion`, when given, then runs on the main queue with how
    // many items were removed.
    static void start(Folders folders, std::function<void(std::size_t removed)> completion = {});
    // Cleans on the calling thread; how many items were removed.
    static std::size_t clean(const Folders& folders);
};

} // namespace foundation
