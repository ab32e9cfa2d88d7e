/*
 * Runs the home screen against a loopback server and checks how it reacts to downloads and to
 * posted notifications. A test sets the reply with serve, optionally puts a list on disk with
 * store, presents a screen and then triggers it by a notification or by download. Whether the
 * screen was redrawn is read from the id of its first section, and what it shows from sectionIds.
 * The server answers on its own threads, so the reply and the request count are shared under a
 * mutex and an atomic.
 */
#include "support/HomeFixture.h"

#include <testkit/LoopbackServer.h>

#include <ui/Button.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <core/FileManager.h>
#include <core/NotificationCenter.h>

#include <foundation/LanguageUtil.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using namespace hometest;

// The home screen against a loopback resource host serving the template list.
class HomeNotifications : public HomeScreenTest {
protected:
    HomeNotifications() {
        // Called on a server thread. Status and body are read under one lock, so a reply never
        // mixes the code of one serve call with the text of another.
        server.server().Get(R"(/corvane/ios/template/.*)",
                            [this](const httplib::Request&, httplib::Response& response) {
                                ++requests;
                                std::lock_guard lock(mutex);
                                response.status = status;
                                response.set_content(body, "application/octet-stream");
                            });
        server.start();
        // The server has to run before its address is asked for, and the host has to be in the
        // defaults before the configuration is made from them.
        defaults->setString("kResourceHost", server.url("/"));
        config = makeConfig(reachability);
    }

    // The reply stays in force for later requests until the next call.
    void serve(int code, std::string text) {
        std::lock_guard lock(mutex);
        status = code;
        body = std::move(text);
    }

    // Posts a reachability change.
    void postReachability(std::optional<bool> old, std::optional<bool> now) {
        // An empty optional leaves its key out altogether, which is a different message from one
        // that carries false.
        core::Notification::UserInfo info;
        if (old)
            info["old"] = *old;
        if (now)
            info["new"] = *now;
        core::NotificationCenter::defaultCenter().post("NetworkReachableChanged", info);
    }

    // The kits section gets a new id at every setData: a changed id means the screen was redrawn.
    static std::string drawing(const home::HomeViewController& screen) { return screen.dataArray().at(0).id; }

    // Downloads the list and waits until the screen has taken the result in.
    bool download(home::HomeViewController& screen) {
        // The result says that the completion ran, not that the download succeeded: a 500 or an
        // unreadable body also ends in true.
        bool finished = false;
        screen.downloadTemplateList([&finished] { finished = true; });
        return runUntil([&] { return finished; });
    }

    testkit::LoopbackServer server;
    // Starts out unreachable, so presenting a screen does not download by itself and the tests
    // decide when a request is made.
    std::shared_ptr<net::ManualReachabilitySource> source =
        std::make_shared<net::ManualReachabilitySource>(false);
    std::shared_ptr<net::Reachability> reachability = std::make_shared<net::Reachability>(source);
    std::atomic<int> requests{0};
    std::mutex mutex;
    int status{200};
    std::string body;
};

TEST_F(HomeNotifications, OnlyReachabilityFromFalseToTrueDownloads) {
    serve(200, TemplateListModel::encodeList(categories(2)));
    auto screen = makeHome();
    present(screen);
    // The counter covers the whole process, so only the difference from here on means anything.
    auto started = net::HttpClient::requestsEverStarted();
    EXPECT_EQ(requests.load(), 0) << "unreachable at load: no download";

    // None of these is a change from false to true: one goes the other way, two lack a key and one
    // changes nothing. The client counts a request when it starts, so no waiting is needed to show
    // that none was made.
    postReachability(true, false);
    postReachability(std::nullopt, true);
    postReachability(false, std::nullopt);
    postReachability(true, true);
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started);

    postReachability(false, true);
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started + 1);
    // The request reaches the server later, so its own count is checked only after the sections
    // have arrived.
    ASSERT_TRUE(runUntil([&] { return sectionIds(*screen) == std::vector<std::string>{"c0", "c1"}; }));
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(HomeNotifications, TheSameDigestGivesNoReloadAndAChangedOneReloadsOnce) {
    // The stored and the served list are the same, so the screen already shows what the download
    // brings.
    store(categories(2));
    serve(200, TemplateListModel::encodeList(categories(2)));
    auto screen = makeHome();
    present(screen);
    std::string before = drawing(*screen);

    ASSERT_TRUE(download(*screen));
    EXPECT_EQ(drawing(*screen), before) << "an unchanged list is not redrawn";

    serve(200, TemplateListModel::encodeList(categories(3)));
    ASSERT_TRUE(download(*screen));
    // The reload shows the kits first and the categories a turn later.
    runTurns(1);
    std::string after = drawing(*screen);
    EXPECT_NE(after, before);
    EXPECT_EQ(sectionIds(*screen), (std::vector<std::string>{"c0", "c1", "c2"}));
    // Extra turns give a second, unwanted reload the time to show up as another id.
    runTurns(3);
    EXPECT_EQ(drawing(*screen), after) << "one reload only";
}

TEST_F(HomeNotifications, AFailedOrUndecodableDownloadLeavesTheListAndScreenAlone) {
    store(categories(2));
    auto stored = folder.read("configure/template.json");
    auto screen = makeHome();
    present(screen);
    std::string before = drawing(*screen);

    // The 500 carries a valid list of three, so the status alone must reject it. The second cannot
    // be decoded, and the third is valid JSON but an empty list, which must not wipe the stored
    // one.
    const std::vector<std::pair<int, std::string>> replies{
        {500, TemplateListModel::encodeList(categories(3))}, {200, "<html>oops</html>"}, {200, "[]"}};
    for (const auto& [code, text] : replies) {
        serve(code, text);
        ASSERT_TRUE(download(*screen)) << code << " " << text;
        EXPECT_EQ(folder.read("configure/template.json"), stored) << code << " " << text;
        EXPECT_EQ(drawing(*screen), before) << code << " " << text;
    }
}

TEST_F(HomeNotifications, LanguageChangesRetitleAndResetsRebuild) {
    store(categories(2));
    auto screen = makeHome();
    present(screen);
    EXPECT_EQ(screen->createButton()->title(ui::ControlState::Normal), "Create");

    // The language choice goes into this test's defaults instead of the standard ones.
    foundation::LanguageUtil::setUserDefaults(defaults.get());
    foundation::LanguageUtil::setSelectedLanguage("de");
    foundation::LanguageUtil::applyLanguage();
    core::NotificationCenter::defaultCenter().post("LanguageChanged");
    EXPECT_EQ(screen->createButton()->title(ui::ControlState::Normal), "Erstellen");
    // The language state is global and points at defaults owned by the fixture, so both are put
    // back before the fixture goes away.
    foundation::LanguageUtil::reset();
    foundation::LanguageUtil::setUserDefaults(nullptr);

    // Taken after the language change, so that the new id below can only come from the reset.
    std::string before = drawing(*screen);
    core::NotificationCenter::defaultCenter().post("kResetHomeCollectionView");
    EXPECT_NE(drawing(*screen), before);
    EXPECT_EQ(sectionIds(*screen), (std::vector<std::string>{"c0", "c1"}));

    // A screen that is gone no longer observes.
    std::weak_ptr<home::HomeViewController> weak = screen;
    // The window holds the screen too, so both references must go before it can be freed.
    window().setRootViewController(nullptr);
    screen.reset();
    runTurns(2);
    EXPECT_TRUE(weak.expired());
    // Posting once more would reach a destroyed screen if its observer were still registered;
    // passing means getting through this line without a crash.
    core::NotificationCenter::defaultCenter().post("kResetHomeCollectionView");
}

} // namespace
