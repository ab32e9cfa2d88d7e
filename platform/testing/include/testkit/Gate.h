#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testkit {

// Lets a server handler (or any other thread) hold until the test opens the gate. The wait is bounded
// so that a failing test never hangs the server.
class Gate {
public:
    void open();
    // True when opened within `limit`.
    bool wait(std::chrono::seconds limit = std::chrono::seconds(20));
    // How many threads wait now.
    int waiting() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open{false};
    int m_waiting{0};
};

} // namespace testkit
