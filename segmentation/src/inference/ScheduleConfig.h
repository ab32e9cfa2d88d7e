#pragma once

#include <optional>

namespace orlin {

enum class ForwardType { CPU };

struct BackendConfig {
    enum class MemoryMode { Normal, High, Low };
    enum class PowerMode { Normal, High, Low };
    enum class PrecisionMode { Normal, High, Low };

    MemoryMode memory = MemoryMode::Normal;
    PowerMode power = PowerMode::Normal;
    // The CPU back end computes in single precision whatever this asks for.
    PrecisionMode precision = PrecisionMode::Normal;
};

// How a session is scheduled: where it runs and on how many worker threads.
struct ScheduleConfig {
    enum class PathMode { Default };

    ForwardType type = ForwardType::CPU;
    int numThread = 4;
    ForwardType backupType = ForwardType::CPU;
    PathMode mode = PathMode::Default;
    std::optional<BackendConfig> backendConfig;
};

} // namespace orlin
