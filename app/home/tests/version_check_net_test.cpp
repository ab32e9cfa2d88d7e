// The home screen's version check against a loopback resource host: the announced version comes from the
// downloaded list, or from the stored copy when the download fails.
#include "support/HomeFixture.h"

#include <home/FeatureScreens.h>
#include <home/NewVersion/NewVersionViewController.h>

#include <testkit/LoopbackServer.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <ui/ModalPresentationStyle.h>

#include <core/NotificationCenter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using namespace hometest;
using home::NewVersionViewController;

constexpr const char* kStoredList = "Documents/configure/version.json";

// The loopback handler answers on a server thread while the test thread sets the next reply
// through serve() and holds or frees it through release(). Tests start the check in one of two
// ways: through the shared versionCheck hook when home loads, or by calling downloadVersionList
// themselves with a callback that tells when it has ended.
class VersionCheck : public HomeScreenTest {
protected:
    VersionCheck() {
        server.server().Get(R"(/corvane/version/.*)",
                            [this](const httplib::Request&, httplib::Response& reply) {
                                // The request is counted before the wait, so a test can see that
                                // it has arrived while its reply is still held. The wait gives up
                                // the lock, which lets serve() and release() in; status and body
                                // are read after it, so the reply carries the values current at
                                // release.
                                std::unique_lock lock(mutex);
                                ++requests;
                                released.wait(lock, [this] { return !holdReplies; });
                                reply.status = status;
                                reply.set_content(body, "application/json");
                            });
        server.start();
        defaults->setString("kResourceHost", server.url("/"));
        config = makeConfig(reachability);
        // The hook passes no callback, so tests that go through it wait for a visible result
        // instead, such as the page or the request count.
        home::FeatureScreens::shared().versionCheck = [](home::HomeViewController& screen) {
            screen.downloadVersionList();
        };
    }
    ~VersionCheck() override {
        // The handler's wait has no timeout. A test that stops at a failed assertion while replies
        // are held would leave it waiting, so it is freed first.
        release();
        home::FeatureScreens::shared().versionCheck = nullptr;
    }

    void serve(int code, std::string text) {
        std::lock_guard lock(mutex);
        status = code;
        body = std::move(text);
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            // Changed under the mutex so that the handler cannot check the flag, miss the change
            // and then sleep through the notification.
            holdReplies = false;
        }
        released.notify_all();
    }

    // A home screen whose own check is left out, then the check run with a way to wait for its end.
    std::shared_ptr<TestHome> checkedHome() {
        auto entry = std::move(home::FeatureScreens::shared().versionCheck);
        // A move alone does not promise an empty hook. Were it still set, loading home would start
        // a second download beside the one awaited below.
        home::FeatureScreens::shared().versionCheck = nullptr;
        auto screen = makeHome();
        present(screen);
        home::FeatureScreens::shared().versionCheck = std::move(entry);
        bool finished = false;
        screen->downloadVersionList([&finished] { finished = true; });
        EXPECT_TRUE(runUntil([&] { return finished; }));
        runTurns(1);
        return screen;
    }

    // Null both when nothing is presented and when the presented screen is of another type, so it
    // also serves as a wait condition.
    static NewVersionViewController* page(home::HomeViewController& screen) {
        return dynamic_cast<NewVersionViewController*>(screen.presentedViewController());
    }

    testkit::LoopbackServer server;
    std::shared_ptr<net::ManualReachabilitySource> source =
        std::make_shared<net::ManualReachabilitySource>(false);
    // Built from source, so it must stay declared after it.
    std::shared_ptr<net::Reachability> reachability = std::make_shared<net::Reachability>(source);
    // Guards the four fields holdReplies, requests, status and body, which the handler shares with
    // the test thread.
    std::mutex mutex;
    std::condition_variable released;
    bool holdReplies{false};
    int requests{0};
    int status{200};
    std::string body;
};

TEST_F(VersionCheck, APublishedNewerVersionIsAnnouncedOverHomeAtLoad) {
    serve(200, R"({"version": "9.9.9", "notes": "ignored"})");
    auto screen = makeHome();
    present(screen);
    ASSERT_TRUE(runUntil([&] { return page(*screen) != nullptr; }));
    auto* shown = page(*screen);
    EXPECT_EQ(shown->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_FALSE(shown->isBeingPresented()) << "presented without animation";
    // The list is stored as the exact text received, including the notes key.
    EXPECT_EQ(folder.read(kStoredList), R"({"version": "9.9.9", "notes": "ignored"})");
    EXPECT_EQ(defaults->stringArrayForKey(NewVersionViewController::kRemindedVersionsKey),
              std::vector<std::string>{"9.9.9"});
}

TEST_F(VersionCheck, ABadReplyKeepsTheStoredListWhoseVersionIsRead) {
    // Written without a space after the colon, unlike the replies, so a stored list that was
    // overwritten or rewritten would show as a difference.
    const std::string stored = R"({"version":"7.0"})";
    struct Case {
        const char* what;
        int code;
        std::string reply;
        bool refused;
    };
    const Case cases[] = {
        {"server error", 500, R"({"version": "9.9.9"})", false},
        {"an array", 200, "[]", false},
        {"a number", 200, R"({"version": 9})", false},
        {"no JSON", 200, "<html>", false},
        {"refused connection", 200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(kStoredList, stored);
        // The previous case recorded 7.0 here; clearing it makes the check below prove that this
        // case recorded it again.
        defaults->removeObject(NewVersionViewController::kRemindedVersionsKey);
        serve(c.code, c.reply);
        // This case has to stay last, since nothing points kResourceHost back at the loopback
        // server afterwards.
        if (c.refused) {
            defaults->setString("kResourceHost", "http://127.0.0.1:9/");
            config = makeConfig(reachability);
        }
        auto screen = checkedHome();
        EXPECT_EQ(folder.read(kStoredList), stored);
        ASSERT_NE(page(*screen), nullptr);
        EXPECT_EQ(defaults->stringArrayForKey(NewVersionViewController::kRemindedVersionsKey),
                  std::vector<std::string>{"7.0"});
    }
}

TEST_F(VersionCheck, NoListOrAnOlderVersionShowsNothing) {
    serve(404, "");
    auto screen = checkedHome();
    // With no stored copy to fall back on, a failed download leaves no version to announce.
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    serve(200, R"({"version": "0.9"})");
    screen = checkedHome();
    // Storing does not depend on announcing: 0.9 is saved although no page is shown for it, and
    // the reminded versions stay unset rather than becoming an empty list.
    EXPECT_EQ(folder.read(kStoredList), R"({"version": "0.9"})");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(defaults->stringArrayForKey(NewVersionViewController::kRemindedVersionsKey), std::nullopt);
}

TEST_F(VersionCheck, AHomeGoneBeforeTheReplyGetsNothing) {
    serve(200, R"({"version": "9.9.9"})");
    {
        std::lock_guard lock(mutex);
        // Set before the download starts, or the reply could arrive while home still exists.
        holdReplies = true;
    }
    auto entry = std::move(home::FeatureScreens::shared().versionCheck);
    home::FeatureScreens::shared().versionCheck = nullptr;
    auto screen = makeHome();
    present(screen);
    bool finished = false;
    screen->downloadVersionList([&finished] { finished = true; });
    ASSERT_TRUE(runUntil([&] {
        std::lock_guard lock(mutex);
        return requests == 1;
    }));
    std::weak_ptr<TestHome> weak = screen;
    // Replacing the root makes the window let go of home, and the reset drops the test's own
    // reference. The expiry check then proves that the pending download does not keep the screen
    // alive.
    present(ui::make<ui::ViewController>());
    screen.reset();
    runTurns(2);
    ASSERT_TRUE(weak.expired());
    release();
    // The callback is still called though its screen is gone; the further turns give a late page
    // time to appear over the new root.
    ASSERT_TRUE(runUntil([&] { return finished; }));
    runTurns(2);
    EXPECT_EQ(window().rootViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(defaults->stringArrayForKey(NewVersionViewController::kRemindedVersionsKey), std::nullopt);
    home::FeatureScreens::shared().versionCheck = std::move(entry);
}

TEST_F(VersionCheck, RegainedReachabilityRunsNoSecondCheck) {
    serve(200, R"({"version": "0.1"})");
    auto screen = makeHome();
    present(screen);
    // The first check's request must have started before the count is taken, or it would be
    // mistaken for one caused by the notification.
    ASSERT_TRUE(runUntil([&] {
        std::lock_guard lock(mutex);
        return requests == 1;
    }));
    const auto started = net::HttpClient::requestsEverStarted();
    core::NotificationCenter::defaultCenter().post("NetworkReachableChanged",
                                                   {{"old", false}, {"new", true}});
    // The template list, and nothing else.
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started + 1);
}

} // namespace
