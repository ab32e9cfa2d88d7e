#pragma once

#include <httplib.h>

#include <string>
#include <string_view>
#include <thread>

namespace testkit {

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

} // namespace testkit
