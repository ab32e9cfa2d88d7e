/*
 * Sleeps until SDL has an event or time runs out, leaving the event queued.
 */
#include "SdlWaiter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace host {

void SdlWaiter::wait(std::optional<double> timeoutSeconds) {
    if (!timeoutSeconds) {
        SDL_WaitEvent(nullptr);
        return;
    }
    // Rounded up: 0.0004 s waits 1 ms instead of returning at once.
    int milliseconds = int(std::ceil(std::clamp(*timeoutSeconds, 0.0, 3600.0) * 1000.0));
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

void SdlWaiter::wake() {
    SDL_Event event{};
    event.type = m_wakeEvent;
    SDL_PushEvent(&event);
}

} // namespace host
