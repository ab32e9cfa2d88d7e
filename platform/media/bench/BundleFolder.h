#pragma once

// A folder holding animations as the app's bundle holds its own, removed at the end: what the media
// benchmarks load through `AnimationPlayer::named` is drawn in process.

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace mediabench {

class BundleFolder {
public:
    BundleFolder()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("corvane-media-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(m_folder / "bench");
    }
    ~BundleFolder() { std::filesystem::remove_all(m_folder); }
    BundleFolder(const BundleFolder&) = delete;
    BundleFolder& operator=(const BundleFolder&) = delete;

    std::filesystem::path write(const std::string& name, const std::string& json) {
        const std::filesystem::path path = m_folder / "bench" / (name + ".json");
        std::ofstream(path, std::ios::binary) << json;
        return path;
    }
    std::shared_ptr<media::AnimationPlayer> named(const std::string& name) const {
        return media::AnimationPlayer::named(name, "bench", core::Bundle(m_folder));
    }

private:
    std::filesystem::path m_folder;
};

} // namespace mediabench
