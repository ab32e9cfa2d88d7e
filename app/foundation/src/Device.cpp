/*
 * Reports the machine name, disk space and system version of the device. Disk figures are those of
 * the volume that holds the home directory, and they stay empty when the query fails. The system
 * version comes from os-release text if it has one, and otherwise from the kernel release.
 */
#include <foundation/Device.h>

#include <core/FileManager.h>

#include <cstring>
#include <sstream>
#include <string_view>
#include <sys/utsname.h>

namespace foundation {

std::string Device::modelIdentifier() {
    utsname names{};
    if (uname(&names) != 0)
        return "unknown";
    // The field ends with a zero byte within its size; strnlen guards a kernel that filled it up.
    std::string machine(names.machine, strnlen(names.machine, sizeof names.machine));
    return machine.empty() ? "unknown" : machine;
}

std::optional<float> Device::freeDiskSpace() {
    // The byte count is narrowed to float, which keeps about seven significant digits; large sizes
    // are approximate.
    auto bytes = core::FileManager::freeDiskSpace(core::FileManager::homeDirectory());
    return bytes ? std::optional<float>(static_cast<float>(*bytes)) : std::nullopt;
}

std::optional<float> Device::totalDiskSpace() {
    auto bytes = core::FileManager::totalDiskSpace(core::FileManager::homeDirectory());
    return bytes ? std::optional<float>(static_cast<float>(*bytes)) : std::nullopt;
}

namespace {

std::string kernelRelease() {
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return std::string(names.release, strnlen(names.release, sizeof names.release));
}

// The value of VERSION_ID in os-release text (shell-style assignments, the value maybe quoted).
std::string versionID(const std::string& text) {
    constexpr std::string_view key = "VERSION_ID=";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A match at position 0 is required, so commented lines and longer keys that merely
        // contain this one are skipped.
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        // Trailing blanks and the CR of a CRLF file go first, or they would hide the closing
        // quote.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        // The length check keeps a lone quote from counting as both ends. "22.04" in matching
        // quotes becomes 22.04.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::string Device::systemVersion() {
    return systemVersion("/etc/os-release");
}

std::string Device::systemVersion(const std::filesystem::path& osRelease) {
    if (auto text = core::FileManager::readFile(osRelease)) {
        // A file without a usable VERSION_ID is treated like an unreadable one.
        auto version = versionID(*text);
        if (!version.empty())
            return version;
    }
    return kernelRelease();
}

} // namespace foundation
