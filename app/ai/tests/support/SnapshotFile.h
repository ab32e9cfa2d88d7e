#pragma once

#include <filesystem>
#include <string_view>

namespace ai::testing {

// Where a test writes a picture for review: "snapshots/<name>.png" beside the test program.
inline std::filesystem::path snapshotFile(std::string_view name) {
    std::filesystem::path folder = "snapshots";
    std::filesystem::create_directories(folder);
    return folder / (std::string(name) + ".png");
}

} // namespace ai::testing
