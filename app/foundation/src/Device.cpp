#include <foundation/Device.h>

#include <core/FileManager.h>

#include <cstring>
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
    auto bytes = core::FileManager::freeDiskSpace(core::FileManager::homeDirectory());
    return bytes ? std::optional<float>(static_cast<float>(*bytes)) : std::nullopt;
}

std::optional<float> Device::totalDiskSpace() {
    auto bytes = core::FileManager::totalDiskSpace(core::FileManager::homeDirectory());
    return bytes ? std::optional<float>(static_cast<float>(*bytes)) : std::nullopt;
}

} // namespace foundation
