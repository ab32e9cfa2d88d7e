/*
 * Checks the loopback server from the client's side: a route held back by a gate, then an unknown
 * path. The request runs on a second thread while the test thread waits for it to arrive and opens
 * the gate.
 */
#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace testkit {
namespace {

TEST(LoopbackServerTest, ServesItsHandlersOnLoopback) {
    LoopbackServer server;
    Gate gate;
    server.server().Get("/held", [&](const httplib::Request&, httplib::Response& response) {
        // The body tells an opened gate from a wait that gave up.
        response.set_content(gate.wait() ? "opened" : "timed out", "text/plain");
    });
    server.start();
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.url("/held"), "http://127.0.0.1:" + std::to_string(server.port()) + "/held");

    // Get blocks until the handler answers, so calling it on this thread would keep the gate from
    // being opened.
    auto reply = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", server.port());
        auto result = client.Get("/held");
        return result ? std::to_string(result->status) + " " + result->body : std::string("no reply");
    });
    // The handler holds until the gate opens.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a request that never arrives into a failed assertion instead of an
    // endless loop.
    while (gate.waiting() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(gate.waiting(), 1);
    gate.open();
    EXPECT_EQ(reply.get(), "200 opened");

    httplib::Client client("127.0.0.1", server.port());
    auto missing = client.Get("/missing");
    // A 404 is still a reply; the result is false only when the exchange itself fails.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

} // namespace
} // namespace testkit
