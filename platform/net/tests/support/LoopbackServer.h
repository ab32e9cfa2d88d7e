#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// An HTTP server on 127.0.0.1 at an ephemeral port, serving from its own threads for the life of the
// object. Register handlers on server() before start().
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return m_server; }
    void start();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path) const;

private:
    httplib::Server m_server;
    int m_port{-1};
    std::thread m_thread;
};

// Lets a handler hold its reply until the test opens the gate. The wait is bounded so that a failing
// test never hangs the server.
class Gate {
public:
    void open();
    // True when opened within `limit`.
    bool wait(std::chrono::seconds limit = std::chrono::seconds(20));
    int waiting() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open{false};
    int m_waiting{0};
};
