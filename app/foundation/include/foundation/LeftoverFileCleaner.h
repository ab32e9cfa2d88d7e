#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace foundation {

// At start-up, removes what an earlier run left behind when it died in the middle of a write: the
// atomic writer's temporary files in the app's own folders (sub-folders included) and the photo
// library's staging items directly in the library's root. Only names the app makes are touched, and
// only once older than ten minutes, so a write that another running instance has in hand stays.
class LeftoverFileCleaner {
public:
    static constexpr std::chrono::minutes kMinimumAge{10};

    struct Folders {
        // Searched with their sub-folders for the atomic writer's temporary files.
        std::vector<std::filesystem::path> appFolders;
        // Searched (its top level only) for staging items; empty for none.
        std::filesystem::path libraryRoot;
    };

    // The app's data folder, its temporary folder and the root of the library its settings name.
    static Folders standardFolders();
    // Cleans on a background queue; `completion`, when given, then runs on the main queue with how
    // many items were removed.
    static void start(Folders folders, std::function<void(std::size_t removed)> completion = {});
    // Cleans on the calling thread; how many items were removed.
    static std::size_t clean(const Folders& folders);
};

} // namespace foundation
