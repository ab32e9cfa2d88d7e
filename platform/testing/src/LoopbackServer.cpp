#include <testkit/LoopbackServer.h>

#include <chrono>
#include <stdexcept>

namespace testkit {

LoopbackServer::LoopbackServer() {
    // Bounded: idle keep-alive connections end soon, so stopping never waits long.
    m_server.set_keep_alive_timeout(1);
    m_server.set_keep_alive_max_count(1);
    m_server.set_read_timeout(10, 0);
    m_server.set_write_timeout(10, 0);
}

LoopbackServer::~LoopbackServer() {
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::start() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the loopback server cannot bind a port");
    // The socket listens from here on; connections wait in its backlog until the loop accepts them.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only ends a loop that has begun, so wait for it to begin (a hand-shake, bounded).
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server.is_running()) {
        if (std::chrono::steady_clock::now() > limit)
            throw std::runtime_error("the loopback server did not start");
        std::this_thread::yield();
    }
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

} // namespace testkit
