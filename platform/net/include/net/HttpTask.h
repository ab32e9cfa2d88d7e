#pragma once

#include <net/HttpProgress.h>

#include <cstdint>
#include <memory>

namespace net {

// A handle to one request of an HttpClient. Copies refer to the same request; an empty handle does
// nothing. Any thread.
class HttpTask {
public:
    enum class State { Running, Completed, Cancelled };

    HttpTask() = default;

    // Ends the request if it is still running; its completion then reports Cancelled. A request whose
    // reply is already on its way to the completion queue completes as it was.
    void cancel() const;

    State state() const;
    HttpProgress progress() const;
    std::uint64_t identifier() const;

    explicit operator bool() const { return m_state != nullptr; }
    bool operator==(const HttpTask& other) const { return m_state == other.m_state; }

    struct Shared;
    explicit HttpTask(std::shared_ptr<Shared> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<Shared> m_state;
};

} // namespace net
