/*
 * A local server hands out remote-configuration documents, and the tests check what the
 * application's configuration makes of them. Each launch clears the stored resource host, creates
 * a configuration and turns the main run loop until the fetch has written a host again. The
 * results are read both from the configuration object and from the stored defaults. Failed
 * fetches, well-formed and ill-formed values, and acceptable and refused host addresses are
 * covered, some with a second launch on the same storage.
 */
#include <foundation/AppConfig.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <net/HttpClient.h>
#include <net/RemoteConfig.h>

#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace foundation {

namespace {

// Constructed during static initialisation, before the tests start, and kept until the program
// ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// A remote-configuration document served on 127.0.0.1 at an ephemeral port for the life of the object.
class ConfigServer {
public:
    ConfigServer() {
        // httplib answers on its own threads while the test changes the document on another, so
        // the status and the body are read together under the lock.
        m_server.server().Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            response.status = m_status;
            response.set_content(m_document, "application/json");
        });
        // The route is registered before the server starts, so no request can arrive without it.
        m_server.start();
    }

    void serve(int status, std::string document) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_document = std::move(document);
    }
    std::string url() const { return m_server.url("/config.json"); }

private:
    std::mutex m_mutex;
    int m_status{200};
    std::string m_document{"{}"};
    // Declared last and therefore destroyed first, while the mutex and the document its handler
    // uses still exist.
    testkit::LoopbackServer m_server;
};

// Each address has its own host name, so an expected value tells which of them was chosen.
AppSettings testSettings() {
    AppSettings settings;
    settings.primaryResourceHost = "https://primary.test/";
    settings.fallbackResourceHost = "https://fallback.test/";
    settings.storePageURL = "https://store.test/app";
    return settings;
}

class AppConfigRemoteTest : public ::testing::Test {
protected:
    // Work still queued on the main run loop is run here, while the server, the client and the
    // folder have not yet been destroyed.
    void TearDown() override { core::RunLoop::main().drainMain(); }

    // Creates a configuration against the served document and waits until its fetch and activation are
    // handled (the fetch handler always writes the resource host).
    std::shared_ptr<AppConfig> launch(core::UserDefaults& defaults, net::RemoteConfig& remote) {
        // The key's return is the signal that the fetch was handled. If a value from an earlier
        // launch stayed, the wait would end at once.
        defaults.removeObject("kResourceHost");
        auto config =
            AppConfig::create({&defaults, core::Bundle(home.path()), nullptr, &remote, testSettings()});
        EXPECT_TRUE(
            core::RunLoop::main().runUntil([&] { return defaults.object("kResourceHost").has_value(); }, 20));
        // The host may be written before the rest of the work is done; draining the queue handles
        // what was posted to it after that.
        core::RunLoop::main().drainMain();
        return config;
    }

    ConfigServer server;
    net::HttpClient client;
    testkit::TemporaryFolder home;
};

TEST_F(AppConfigRemoteTest, FailedFetchPointsAtTheFallbackHostAndKeepsStoredValues) {
    struct Case {
        const char* name;
        int status;
        std::string document;
    };
    // The first document would be valid and names another country and host, so only its status of
    // 500 keeps FR and origin.test from being taken.
    const std::vector<Case> cases{
        {"server error", 500, R"({"country":"FR","ios_default_origin_url":"https://origin.test/"})"},
        {"not found", 404, ""},
        {"not JSON", 200, "<html>maintenance</html>"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(c.status, c.document);
        core::UserDefaults defaults(home / ("defaults" + std::to_string(round) + ".json"));
        // A stored country stands for an earlier successful launch, and it must survive the
        // failure.
        defaults.setString("kCurrentCountryKey", "JP");
        // The counter moves on here, after the defaults have used it, so both files of a round
        // carry the same number and every round starts with fresh storage.
        net::RemoteConfig remote(server.url(), 0, home / ("remote" + std::to_string(round++) + ".json"),
                                 client);
        auto config = launch(defaults, remote);
        EXPECT_EQ(defaults.stringForKey("kResourceHost"), "https://fallback.test/");
        EXPECT_EQ(config->county(), "JP");
        EXPECT_EQ(defaults.stringForKey("kCurrentCountryKey"), "JP");
        EXPECT_EQ(config->aiBGPromptHintMap(), std::nullopt);
        // Addresses built from the resource host follow the fallback too, not just the stored
        // string.
        EXPECT_EQ(config->stickerPacksURL()->host(), "fallback.test");
    }
}

TEST_F(AppConfigRemoteTest, SuccessfulFetchTakesTheRemoteValues) {
    // Two ways of giving structured values are mixed: the result configuration and the background
    // hints are JSON text inside a string, while the avatar hints are a plain object.
    server.serve(200, R"({
        "country": "DE",
        "result_config": "{\"create\":[3,1],\"enhance\":[]}",
        "AIAvatarPromptHintMap": {"en": ["a knight", "an astronaut"]},
        "AIBGPromptHintMap": "{\"en\":[\"a beach\"],\"de\":[\"ein Strand\"]}"
    })");
    core::UserDefaults defaults(home / "defaults.json");
    net::RemoteConfig remote(server.url(), 0, home / "remote.json", client);
    auto config = launch(defaults, remote);

    // No remote host in the document: the primary host written before activation stays.
    EXPECT_EQ(defaults.stringForKey("kResourceHost"), "https://primary.test/");
    EXPECT_EQ(config->county(), "DE");
    EXPECT_EQ(defaults.stringForKey("kCurrentCountryKey"), "DE");
    AppConfig::SaveResultKits kits{{"create", {3, 1}}, {"enhance", {}}};
    EXPECT_EQ(config->saveResultKits(), kits);
    // The stored form is checked beside the parsed one, because the next launch reads the kits
    // from there. The empty list for enhance must be kept and not dropped.
    core::PropertyValue::Dictionary stored{{"create", core::PropertyValue::Array{3, 1}},
                                           {"enhance", core::PropertyValue::Array{}}};
    EXPECT_EQ(defaults.dictionaryForKey("kResultRemoteConfig"), stored);
    EXPECT_EQ(config->aiAvatarPromptHintMap(),
              (AppConfig::PromptHintMap{{"en", {"a knight", "an astronaut"}}}));
    EXPECT_EQ(config->aiBGPromptHintMap(),
              (AppConfig::PromptHintMap{{"en", {"a beach"}}, {"de", {"ein Strand"}}}));

    // Values of the wrong form: the hints become nothing, the save-result configuration stays.
    server.serve(200,
                 R"({"country":"DE","result_config":{"create":["3"]},"AIAvatarPromptHintMap":["a knight"],
                         "AIBGPromptHintMap":{"en":"a beach"}})");
    // The same defaults and remote configuration are used again, so the first launch's kits are in
    // storage when the new document arrives.
    auto second = launch(defaults, remote);
    // The list now holds the text "3" where a number is needed, so the whole value is refused and
    // the kits from the first launch remain.
    EXPECT_EQ(second->saveResultKits(), kits);
    EXPECT_EQ(defaults.dictionaryForKey("kResultRemoteConfig"), stored);
    EXPECT_EQ(second->aiAvatarPromptHintMap(), std::nullopt);
    // The hint for en is a single string and not a list. Hints have no stored copy to fall back on
    // here, so they end up empty.
    EXPECT_EQ(second->aiBGPromptHintMap(), std::nullopt);
}

TEST_F(AppConfigRemoteTest, OnlyASecureBaseAddressBecomesTheResourceHost) {
    struct Case {
        const char* name;
        std::string origin;
        std::string expectedHost;
    };
    // Only the first row is taken: it is https and ends in a slash. Each other row breaks a rule
    // and leaves the primary host in place.
    const std::vector<Case> cases{
        {"https base address", "https://origin.test/res/", "https://origin.test/res/"},
        {"empty", "", "https://primary.test/"},
        {"plain http", "http://origin.test/", "https://primary.test/"},
        {"no trailing slash", "https://origin.test/res", "https://primary.test/"},
        {"not a URL", "origin test", "https://primary.test/"},
        {"a file URL", "file:///etc/", "https://primary.test/"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address is pasted into the JSON as it stands, so a new row must not contain quotes
        // or backslashes.
        server.serve(200, R"({"ios_default_origin_url":")" + c.origin + R"("})");
        core::UserDefaults defaults(home / ("defaults" + std::to_string(round) + ".json"));
        net::RemoteConfig remote(server.url(), 0, home / ("remote" + std::to_string(round++) + ".json"),
                                 client);
        auto config = launch(defaults, remote);
        // Two writes lie behind this value: the fetch stores the primary host, and activation then
        // replaces it if the document's address is acceptable.
        EXPECT_EQ(defaults.stringForKey("kResourceHost"), c.expectedHost);

        // The same document again activates no change: the fetch's primary host stays.
        auto relaunch = launch(defaults, remote);
        // For the first row this means going from origin.test back to primary.test, since launch
        // removed the key and nothing new was activated to write it again.
        EXPECT_EQ(defaults.stringForKey("kResourceHost"), "https://primary.test/");
    }
}

} // namespace

} // namespace foundation
