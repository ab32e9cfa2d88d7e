/*
 * Lets a handle cancel and observe a request through the state it shares with the client's worker.
 * An empty handle reads as completed, with id 0.
 */
#include <net/HttpTask.h>

#include "HttpClientImpl.h"

namespace net {

void HttpTask::cancel() const {
    if (!m_state || m_state->state != Shared::Running)
        return;
    // The flag is set before the wake, so the woken worker can see it.
    m_state->cancelRequested = true;
    if (auto client = m_state->client.lock())
        client->wake();
}

HttpTask::State HttpTask::state() const {
    if (!m_state)
        return State::Completed;
    switch (m_state->state.load()) {
    case Shared::Running:
        return State::Running;
    case Shared::Cancelled:
        return State::Cancelled;
    default:
        return State::Completed;
    }
}

HttpProgress HttpTask::progress() const {
    if (!m_state)
        return {};
    return HttpProgress{m_state->received, m_state->expectedReceive, m_state->sent, m_state->expectedSend};
}

std::uint64_t HttpTask::identifier() const {
    return m_state ? m_state->id : 0;
}

} // namespace net
