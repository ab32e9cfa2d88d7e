// Replies no well-behaved server sends: the client refuses what could smuggle header fields and ends
// a reply that drips. They come from a raw socket on loopback (LoopbackServer only speaks proper HTTP).
#include <net/HttpClient.h>

#include <core/RunLoop.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using net::HttpClient;
using net::HttpError;
using net::HttpRequest;
using net::HttpResponse;

// Answers every connection on 127.0.0.1 by running `reply` on the socket once the request has arrived.
class RawReplyServer {
public:
    using Reply = std::function<void(int socket)>;

    // The zeroed port lets the kernel pick a free one, and getsockname() then writes the choice
    // back into address. The socket listens before the constructor returns, so a client can
    // connect at once, even before the thread first polls. A failure aborts, since no test here
    // could run without the server.
    explicit RawReplyServer(Reply reply) : m_reply(std::move(reply)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    // run() notices the flag within about 50 ms when idle, but not while a reply is running, so
    // reply functions must end once the client has gone. The listener is closed after the join
    // because run() still polls it until then.
    ~RawReplyServer() {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    // Writes all of `text`; false once the client has gone.
    static bool send(int socket, std::string_view text) {
        while (!text.empty()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // would end the test process. The call may take only part of the text, hence the loop.
            ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            text.remove_prefix(std::size_t(sent));
        }
        return true;
    }
    // Waits up to `milliseconds` for the client to hang up; true when it did.
    static bool clientLeft(int socket, int milliseconds) {
        // A hang-up also makes the socket readable, and recv() then gives 0 or an error. Data from
        // the client is not a hang-up: one byte is consumed and the answer is false. Reply
        // functions use the wait itself to pace their output.
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, milliseconds) <= 0)
            return false;
        char byte;
        return ::recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    void run() {
        while (!m_stopping) {
            pollfd entry{m_listener, POLLIN, 0};
            // The short timeout exists only so that m_stopping is looked at again.
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            std::string request;
            char buffer[4096];
            // The search covers all that was received, so a blank line split over two reads is
            // still found. Request bodies are not waited for, and a client silent for 5 seconds
            // gets its reply anyway.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd client{socket, POLLIN, 0};
                if (::poll(&client, 1, 5000) <= 0)
                    break;
                ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, std::size_t(got));
            }
            // Replies run on the server's one thread, so a second connection waits in the backlog
            // until this one is closed.
            m_reply(socket);
            ::close(socket);
        }
    }

    Reply m_reply;
    int m_listener{-1};
    int m_port{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Runs the main loop until the completion has filled the local response; after a failed wait the
// caller gets an empty response.
HttpResponse fetch(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> response;
    client.send(std::move(request), [&](HttpResponse reply) { response = std::move(reply); });
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return response.has_value(); }, 20));
    return response.value_or(HttpResponse{});
}

TEST(HostileReplyTest, HeaderLinesThatCouldSmuggleFieldsAreJoinedOrRefused) {
    struct Case {
        const char* name;
        // Status line and fields without the closing blank line; the server adds Content-Length
        // and that blank line itself.
        std::string head;
        bool malformed;
    };
    // A line starting with a space continues the field above it, so the first case becomes one
    // long X-B value and no cookie. With no field above there is nothing to continue. A bare CR is
    // refused because another parser might take it for a line end.
    const std::vector<Case> cases{
        {"folded line", "HTTP/1.1 200 OK\r\nX-B: three\r\n Set-Cookie: evil=1\r\n", false},
        {"bare CR inside a value", "HTTP/1.1 200 OK\r\nX-B: three\rSet-Cookie: evil=1\r\n", true},
        {"folded line with no field before", "HTTP/1.1 200 OK\r\n Set-Cookie: evil=1\r\n", true},
        {"garbage status line", "GARBAGE\r\nSet-Cookie: evil=1\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server lives for one case and joins its thread at the end of the round, so c is
        // still valid whenever the reply function reads it.
        RawReplyServer server(
            [&](int socket) { RawReplyServer::send(socket, c.head + "Content-Length: 2\r\n\r\nok"); });
        HttpClient client;
        HttpResponse response = fetch(client, HttpRequest::get(server.url()));
        EXPECT_FALSE(response.headers.contains("Set-Cookie"));
        if (c.malformed) {
            ASSERT_TRUE(response.error);
            EXPECT_EQ(response.error->code, HttpError::Code::Transport);
            EXPECT_EQ(response.error->message, "malformed response");
        } else {
            ASSERT_FALSE(response.error) << response.error->message;
            EXPECT_EQ(response.headers.value("X-B"), "three Set-Cookie: evil=1");
            EXPECT_EQ(response.body, "ok");
        }
    }
}

TEST(HostileReplyTest, ADripIsEndedByTheLowSpeedLimitAndAnOptionalDeadline) {
    EXPECT_GT(HttpRequest{}.lowSpeedBytesPerSecond, 0u) << "on by default";
    EXPECT_EQ(HttpRequest{}.deadlineSeconds, 0) << "no deadline unless a caller sets one";

    // One byte every 50 ms (20 bytes a second) of a declared 100 000, while the client stays.
    RawReplyServer drip([](int socket) {
        if (!RawReplyServer::send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"))
            return;
        // Sent to the end, the body would take at least 5000 seconds, so the test can only finish
        // because the client gives up.
        for (int i = 0; i < 100'000 && !RawReplyServer::clientLeft(socket, 50); ++i)
            if (!RawReplyServer::send(socket, "x"))
                return;
    });
    HttpClient client;
    auto slow = HttpRequest::get(drip.url());
    // The drip brings about 20 bytes a second, a fifth of this limit, and the window is half a
    // second.
    slow.lowSpeedBytesPerSecond = 100;
    slow.lowSpeedWindowSeconds = 0.5;
    HttpResponse response = fetch(client, slow);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, HttpError::Code::TimedOut);
    EXPECT_EQ(response.error->message, "the reply arrived too slowly");

    auto bounded = HttpRequest::get(drip.url());
    // Zero switches the speed limit off, leaving the deadline as the only thing that can end the
    // reply. Both limits give TimedOut, so the messages show which one acted.
    bounded.lowSpeedBytesPerSecond = 0;
    bounded.deadlineSeconds = 0.5;
    response = fetch(client, bounded);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, HttpError::Code::TimedOut);
    EXPECT_EQ(response.error->message, "the request timed out");
}

TEST(HostileReplyTest, ASlowButSteadyReplyIsNotCutShort) {
    // 2 000 bytes every 50 ms for about a second, well above the limit set below.
    RawReplyServer steady([](int socket) {
        if (!RawReplyServer::send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n"))
            return;
        // 20 pieces of 2000 bytes make exactly the declared 40000.
        for (int i = 0; i < 20 && !RawReplyServer::clientLeft(socket, 50); ++i)
            if (!RawReplyServer::send(socket, std::string(2000, 'y')))
                return;
    });
    HttpClient client;
    auto request = HttpRequest::get(steady.url());
    request.lowSpeedBytesPerSecond = 1000;
    // The reply lasts more than three such windows, so a limit that looked at total time instead
    // of speed would cut it off.
    request.lowSpeedWindowSeconds = 0.3;
    HttpResponse response = fetch(client, request);
    ASSERT_FALSE(response.error) << response.error->message;
    EXPECT_EQ(response.body, std::string(40000, 'y'));
}

} // namespace
