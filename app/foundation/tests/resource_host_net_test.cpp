/*
 * Checks a local HTTP server that tests fill with prepared replies, using a real client against
 * it. Replies are queued per path and handed out in turn, requests are counted per path, and a
 * reply can be held behind a gate while other paths go on answering.
 */
#include <foundation/testing/ResourceHost.h>

#include <testkit/Gate.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using foundation::testing::ResourceHost;

struct Answer {
    int status;
    std::string body;
    bool operator==(const Answer&) const = default;
};

Answer get(const ResourceHost& host, const std::string& path) {
    httplib::Client client(host.url(""));
    auto result = client.Get(path);
    // A request that got no response becomes status -1 with the error text as its body, so a
    // comparison fails with a readable cause.
    if (!result)
        return {-1, httplib::to_string(result.error())};
    return {result->status, result->body};
}

TEST(ResourceHost, AnswersEachPathsRepliesInTurnTheLastRepeating) {
    ResourceHost host;
    host.serve("list.json", {{500, "busy"}, {200, "[1]"}});
    host.serve("/elsewhere/font.ttf", 200, "font");

    // Three requests meet two replies, so the third gets the last reply again.
    const std::vector<Answer> expected{{500, "busy"}, {200, "[1]"}, {200, "[1]"}};
    for (const auto& answer : expected)
        EXPECT_EQ(get(host, "/res/list.json"), answer);
    EXPECT_EQ(get(host, "/elsewhere/font.ttf"), (Answer{200, "font"}));
    // A served path with a leading slash is taken as it stands and is not also found under
    // "/res/".
    EXPECT_EQ(get(host, "/res/elsewhere/font.ttf").status, 404);
    EXPECT_EQ(get(host, "/res/missing.png").status, 404);

    // Counted by path, relative ones under "/res/", unanswered ones too.
    EXPECT_EQ(host.requests("list.json"), 3);
    EXPECT_EQ(host.requests("/res/list.json"), 3);
    EXPECT_EQ(host.requests("/elsewhere/font.ttf"), 1);
    EXPECT_EQ(host.requests("missing.png"), 1);
    EXPECT_EQ(host.requests("never.png"), 0);

    // Serving a path again starts its new replies.
    host.serve("list.json", {{200, "[2]"}});
    EXPECT_EQ(get(host, "/res/list.json"), (Answer{200, "[2]"}));
    // An empty reply list turns the path back into a 404.
    host.serve("list.json", {});
    EXPECT_EQ(get(host, "/res/list.json").status, 404);
}

TEST(ResourceHost, AGatedReplyWaitsForItsGateWhileOtherPathsAnswer) {
    ResourceHost host;
    auto gate = std::make_shared<testkit::Gate>();
    host.serve("held.zip", {{200, "package", gate}});
    host.serve("free.json", 200, "{}");

    // Runs on a thread of its own, because the request blocks until the gate opens.
    auto held = std::async(std::launch::async, [&] { return get(host, "/res/held.zip"); });
    // The request has arrived when the gate has a waiter; held replies answer nothing meanwhile.
    while (gate->waiting() == 0 && held.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    // The loop above also ends if the request returned early; this check then fails instead of the
    // test hanging.
    EXPECT_EQ(gate->waiting(), 1);
    EXPECT_EQ(get(host, "/res/free.json"), (Answer{200, "{}"}));
    EXPECT_NE(held.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

    // Must come before held.get(), which would otherwise wait for a reply that never leaves the
    // gate.
    gate->open();
    EXPECT_EQ(held.get(), (Answer{200, "package"}));
}

} // namespace
