#pragma once

#include <core/RunLoopWaiter.h>

#include <cstdint>

namespace host {

// Sleeps in SDL's event wait, so that window-system events wake the main run
// loop like posted work does; wake() pushes an SDL user event, which SDL
// allows from any thread.
class SdlWaiter final : public core::RunLoopWaiter {
public:
    explicit SdlWaiter(std::uint32_t wakeEvent) : m_wakeEvent(wakeEvent) {}

    void wait(std::optional<double> timeoutSeconds) override;
    void wake() override;

private:
    std::uint32_t m_wakeEvent;
};

} // namespace host
