#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

// A private X server for tests that need a display: started on a free display
// number (Xvfb picks it), stopped when this goes away, and also when the thread
// that started it ends (a crashed test program takes its server with it).
class Xvfb {
public:
    // Null when Xvfb cannot be started; `why` then says what went wrong.
    static std::unique_ptr<Xvfb> start(std::string& why, double timeoutSeconds = 15);
    ~Xvfb();

    // The DISPLAY value, such as ":1".
    const std::string& display() const { return m_display; }

private:
    Xvfb(pid_t pid, std::string display) : m_pid(pid), m_display(std::move(display)) {}

    pid_t m_pid;
    std::string m_display;
};
