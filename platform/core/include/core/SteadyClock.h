#pragma once

#include <core/Clock.h>

namespace core {

// The program's clock: the system's monotonic clock for now(), the system's real-time clock for wall time.
class SteadyClock final : public Clock {
public:
    double now() const override;
    double wallTime() const override;
    bool isRealTime() const override { return true; }
};

} // namespace core
