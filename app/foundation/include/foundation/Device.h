#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// Facts about the device for the feedback mail and the save page. Any thread.
class Device {
public:
    Device() = delete;

    // The hardware model identifier: the kernel's machine name ("x86_64", "aarch64"); "unknown" when the
    // kernel reports none.
    static std::string modelIdentifier();
    // Free and total bytes of the storage that holds the app's home folder; nothing when they cannot
    // be read. Large counts are rounded to the nearest float.
    static std::optional<float> freeDiskSpace();
    static std::optional<float> totalDiskSpace();
    // The system's version: the VERSION_ID of /etc/os-release (quotes removed), else the kernel release.
    static std::string systemVersion();
    // The same with another os-release file.
    static std::string systemVersion(const std::filesystem::path& osRelease);
};

} // namespace foundation
