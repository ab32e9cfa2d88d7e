/*
 * Checks remote configuration from the HTTP reply to the typed value, then the settings that say
 * where it is fetched. A loopback server answers with a status and document the test chooses;
 * fetch() brings the reply in, activate() makes it visible, and configValue() falls back from
 * remote values to defaults to a static empty value. Active values are also stored in a file, so a
 * second RemoteConfig on the same file stands for a relaunched app. Completions arrive through the
 * main run loop, which the fixture's helpers pump until an answer is there.
 */
#include <net/HttpClient.h>
#include <net/NetworkSettings.h>
#include <net/RemoteConfig.h>

#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

using net::RemoteConfig;
using net::RemoteConfigValue;
using Source = RemoteConfigValue::Source;
using nlohmann::json;

class RemoteConfigTest : public ::testing::Test {
protected:
    // The handler must be registered before the server starts. It runs on the server's threads, so
    // it takes the mutex to read the status and document as one matching pair.
    void SetUp() override {
        server.server().Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
            ++hits;
            std::lock_guard lock(mutex);
            response.status = status;
            response.set_content(document, "application/json");
        });
        server.start();
    }
    // Runs completions still queued while the fixture's members exist.
    void TearDown() override { core::RunLoop::main().drainMain(); }

    // Sets the reply for the requests that follow. Both parts change under one lock, so no request
    // gets the new status with the old document.
    void serve(int newStatus, std::string newDocument) {
        std::lock_guard lock(mutex);
        status = newStatus;
        document = std::move(newDocument);
    }

    // Each call uses the same storage file, so a config made later in a test starts from what an
    // earlier one stored. A path without a handler, such as "/nothing-here", ensures that values
    // come from that file and not from the server.
    std::unique_ptr<RemoteConfig> makeConfig(const std::string& path = "/config.json") {
        auto config =
            std::make_unique<RemoteConfig>(server.url(path), 3600, folder / "RemoteConfig.json", client);
        config->setDefaults(json{{"country", "unknown"}, {"result_config", json{{"a", {1, 2}}}}});
        return config;
    }

    // Makes the asynchronous fetch look synchronous by pumping the main loop until the completion
    // sets the result. Without an answer within 20 seconds it records a failure and returns
    // NoFetchYet, which matches no status the tests expect. The default expiration of 0 makes it
    // ask the server even when values are fresh.
    RemoteConfig::FetchStatus fetch(RemoteConfig& config, double expiration = 0) {
        std::optional<RemoteConfig::FetchStatus> result;
        config.fetch(expiration, [&](RemoteConfig::FetchStatus status, std::optional<net::HttpError> error) {
            EXPECT_TRUE(core::RunLoop::isMainThread());
            // An error must come with a failure and with no other status.
            EXPECT_EQ(status == RemoteConfig::FetchStatus::Failure, error.has_value());
            lastError = std::move(error);
            result = status;
        });
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return result.has_value(); }, 20));
        return result.value_or(RemoteConfig::FetchStatus::NoFetchYet);
    }

    // Waits as fetch() does. The result tells whether the active values changed, not whether the
    // activation worked, so false is a normal answer.
    bool activate(RemoteConfig& config) {
        std::optional<bool> changed;
        config.activate([&](bool value) { changed = value; });
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return changed.has_value(); }, 20));
        return changed.value_or(false);
    }

    // What the handlers touch is declared before the server, so it outlives the server's threads.
    std::mutex mutex;
    // Guarded by the mutex, as is the document: the test's thread writes them and the server's
    // threads read them.
    int status{200};
    std::string document{"{}"};
    // Counts requests that reached the handler. It is atomic because tests read it without taking
    // the mutex.
    std::atomic<int> hits{0};
    // Error of the latest fetch() to complete; a success empties it.
    std::optional<net::HttpError> lastError;
    testkit::LoopbackServer server;
    net::HttpClient client;
    // Holds the stored configurations and the logs. Each test gets its own fixture, hence an empty
    // folder.
    testkit::TemporaryFolder folder;
};

TEST_F(RemoteConfigTest, FailedFetchesFallBackToDefaults) {
    struct Case {
        std::string name;
        int status;
        std::string document;
        std::string message;
    };
    const std::string notAnObject = "the configuration is not a JSON object";
    // The 500 and 404 replies carry a valid configuration, so the status alone must cause the
    // refusal. The brackets of the last case are balanced, so it is well-formed JSON refused for
    // its depth and not its syntax.
    for (const auto& item :
         {Case{"server error", 500, R"({"country":"FR"})", "the server answered with status 500"},
          Case{"not found", 404, R"({"country":"FR"})", "the server answered with status 404"},
          Case{"not JSON", 200, "<html>maintenance</html>", notAnObject},
          Case{"JSON array", 200, R"(["country","FR"])", notAnObject},
          Case{"nested 100 000 deep", 200, std::string(100'000, '[') + std::string(100'000, ']'),
               "the configuration nests deeper than 256 levels"}}) {
        SCOPED_TRACE(item.name);
        serve(item.status, item.document);
        // The cases share one storage file, so finding the default below also shows that earlier
        // failures stored no country.
        auto config = makeConfig();
        EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Failure);
        ASSERT_TRUE(lastError);
        // With status 200 the transfer worked and the content is at fault; with any other status
        // in the table the status is the error, whatever the body says.
        EXPECT_EQ(lastError->code,
                  item.status == 200 ? net::HttpError::Code::BadContent : net::HttpError::Code::HttpStatus);
        EXPECT_EQ(lastError->message, item.message);
        EXPECT_EQ(config->lastFetchStatus(), RemoteConfig::FetchStatus::Failure);
        EXPECT_FALSE(activate(*config));
        auto country = config->configValue("country");
        EXPECT_EQ(country.source(), Source::Default);
        EXPECT_EQ(country.stringValue(), "unknown");
        // A key with neither a remote value nor a default still gives a value, marked Static,
        // instead of failing.
        EXPECT_EQ(config->configValue("missing").source(), Source::Static);
    }
    // No server at all.
    auto unreachable =
        std::make_unique<RemoteConfig>("http://127.0.0.1:1/config.json", 0, folder / "other.json", client);
    // Relies on nothing listening on port 1, so the connection itself fails. The helper also
    // checks that an error comes with it.
    EXPECT_EQ(fetch(*unreachable), RemoteConfig::FetchStatus::Failure);
}

// At start-up the app's configuration and the ads each ask for the document before either has an answer:
// one request serves both, a failure is logged once, and a fetch asked for after the answer (here from a
// completion) asks the server again.
TEST_F(RemoteConfigTest, AFetchAskedForWhileOneRunsJoinsIt) {
    struct Case {
        std::string name;
        int status;
        RemoteConfig::FetchStatus expected;
        // Lines expected in the log. Three fetches make two requests, and a failed request logs
        // one line however many callers it serves: 2 for the failure case, 0 for success.
        std::size_t failureLines;
    };
    for (const auto& item : {Case{"failure", 503, RemoteConfig::FetchStatus::Failure, 2},
                             Case{"success", 200, RemoteConfig::FetchStatus::Success, 0}}) {
        SCOPED_TRACE(item.name);
        serve(item.status, R"({"country":"FR"})");
        // The fixture lives through both cases, so the count must start again for each.
        hits = 0;
        auto log = folder / (item.name + ".log");
        // Keeps the expected failures out of the test's output; they still go to the log file,
        // where they are counted.
        core::Logger::setStandardErrorEnabled(false);
        ASSERT_TRUE(core::Logger::setLogFile(log));
        // A storage file of its own keeps one case's values from the other.
        RemoteConfig config(server.url("/config.json"), 3600, folder / (item.name + ".json"), client);

        std::vector<std::string> order;
        std::vector<RemoteConfig::FetchStatus> statuses;
        // Builds a completion that records who was answered and how. The caller's name is captured
        // by copy because the parameter is gone by the time the completion runs; the two lists
        // outlive it and are captured by reference.
        auto answered = [&](std::string caller) {
            return [&, caller](RemoteConfig::FetchStatus status, std::optional<net::HttpError> error) {
                EXPECT_EQ(status == RemoteConfig::FetchStatus::Failure, error.has_value()) << caller;
                order.push_back(caller);
                statuses.push_back(status);
            };
        };
        config.fetch(0, answered("app configuration"));
        // Joins the running request although its expiration differs from the first caller's.
        config.fetch(3600, [&, then = answered("ads")](auto status, auto error) {
            // Records this answer before asking again, so that the order list shows "ads" ahead of
            // the third caller.
            then(status, std::move(error));
            config.fetch(0, answered("after the answer"));
        });
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return order.size() == 3; }, 20));
        // Closed before the file is read below, so that its lines are all there to count.
        core::Logger::closeLogFile();
        core::Logger::setStandardErrorEnabled(true);

        EXPECT_EQ(order, (std::vector<std::string>{"app configuration", "ads", "after the answer"}));
        EXPECT_EQ(statuses, std::vector<RemoteConfig::FetchStatus>(3, item.expected));
        // One request for the two callers that joined, one for the fetch made from the completion.
        EXPECT_EQ(hits, 2);
        std::ifstream file(log);
        std::size_t failureLines = 0;
        // Adds 1 for a line that holds the message and 0 for another, as the comparison's Boolean
        // converts to a number.
        for (std::string line; std::getline(file, line);)
            failureLines += line.find("remote configuration: fetch failed") != std::string::npos;
        EXPECT_EQ(failureLines, item.failureLines);
    }
}

TEST_F(RemoteConfigTest, ActivationReportsAChangeOnlyWhenAValueChanged) {
    auto config = makeConfig();
    // The second value is a string whose text is itself JSON, hence the escaped quotes.
    serve(200, R"({"country":"FR","AIBGPromptHintMap":"{\"en\":[\"a beach\"]}"})");
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Success);
    // Fetched values stay invisible until activated.
    EXPECT_EQ(config->configValue("country").source(), Source::Default);
    // The country goes from the default "unknown" to the remote "FR", which counts as a change.
    EXPECT_TRUE(activate(*config));
    EXPECT_EQ(config->configValue("country").stringValue(), "FR");
    EXPECT_EQ(config->configValue("country").source(), Source::Remote);

    // The same document again: no change.
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Success);
    // Activating an identical document changes nothing, and neither does activating again with no
    // fetch between.
    EXPECT_FALSE(activate(*config));
    EXPECT_FALSE(activate(*config));

    // One value differs.
    serve(200, R"({"country":"DE","AIBGPromptHintMap":"{\"en\":[\"a beach\"]}"})");
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Success);
    // The hint map is the same as before; the country going from "FR" to "DE" is enough to report
    // a change.
    EXPECT_TRUE(activate(*config));
    EXPECT_EQ(config->configValue("country").stringValue(), "DE");

    // A later failure keeps the active values.
    serve(503, "");
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Failure);
    EXPECT_FALSE(activate(*config));
    EXPECT_EQ(config->configValue("country").stringValue(), "DE");
}

TEST_F(RemoteConfigTest, ADeeplyNestedReplyIsRefusedKeepingThePreviousValues) {
    auto config = makeConfig();
    serve(200, R"({"country":"FR"})");
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Success);
    EXPECT_TRUE(activate(*config));

    // About 200 KB nested 100 000 deep: storing it used to overflow the stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Here the depth lies beneath a key, so the outermost value is a proper object and the limit
    // must apply to what is inside it.
    serve(200, R"({"country":)" + deep + "}");
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Failure);
    ASSERT_TRUE(lastError);
    EXPECT_EQ(lastError->message, "the configuration nests deeper than 256 levels");
    // The refused reply must leave nothing behind that an activation could pick up.
    EXPECT_FALSE(activate(*config));
    EXPECT_EQ(config->configValue("country").stringValue(), "FR");

    // A JSON text inside a string value is read with the same limit.
    serve(200, R"({"country":"DE","AIBGPromptHintMap":")" + deep + R"("})");
    // Inside quotes the brackets are plain text and the document is one level deep, so the fetch
    // succeeds. The limit applies later, when jsonValue() parses the text, and gives no value.
    EXPECT_EQ(fetch(*config), RemoteConfig::FetchStatus::Success);
    EXPECT_TRUE(activate(*config));
    EXPECT_FALSE(config->configValue("AIBGPromptHintMap").jsonValue());

    // The stored file now holds that string too, and must still load: the country comes back as
    // "DE".
    auto relaunched = makeConfig("/nothing-here");
    EXPECT_EQ(relaunched->configValue("country").stringValue(), "DE");
}

// An expiration of 0 asks the server each time. With 3600, values fetched a moment ago are still
// fresh, so the fetch reports Success without a request and the count stays at 1.
TEST_F(RemoteConfigTest, FreshValuesAreNotFetchedAgainWithinTheExpiration) {
    auto config = makeConfig();
    serve(200, R"({"country":"FR"})");
    EXPECT_EQ(fetch(*config, 0), RemoteConfig::FetchStatus::Success);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(fetch(*config, 3600), RemoteConfig::FetchStatus::Success);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(fetch(*config, 0), RemoteConfig::FetchStatus::Success);
    EXPECT_EQ(hits, 2);
}

// The block destroys the first config before the second is made, so "JP" can reach the second
// through the storage file alone. It returns as a Remote value, already active, which is why
// activating reports no change.
TEST_F(RemoteConfigTest, ANewProcessStartsWithTheLastActiveValues) {
    {
        auto config = makeConfig();
        serve(200, R"({"country":"JP"})");
        fetch(*config);
        activate(*config);
    }
    auto relaunched = makeConfig("/nothing-here");
    EXPECT_EQ(relaunched->configValue("country").stringValue(), "JP");
    EXPECT_EQ(relaunched->configValue("country").source(), Source::Remote);
    EXPECT_FALSE(activate(*relaunched));
}

// A missing member is accepted, but one of the wrong type discards the whole store: with "fetched"
// set to 5, the valid active country "DE" is dropped as well and the default "unknown" shows.
TEST_F(RemoteConfigTest, StoredValuesAreReadStrictly) {
    struct Case {
        std::string name;
        std::string stored;
        std::string country;
        // A part of the message the log must hold; empty means that loading must log nothing at
        // all.
        std::string logged;
    };
    for (const auto& c :
         {Case{"valid", R"({"fetched":{"country":"JP"},"active":{"country":"DE"},"fetchTime":1})", "DE", ""},
          Case{"only some members", R"({"active":{"country":"DE"}})", "DE", ""},
          Case{"fetched not an object", R"({"fetched":5,"active":{"country":"DE"}})", "unknown",
               "fetched: expected object, found number"},
          Case{"time not a number", R"({"active":{"country":"DE"},"fetchTime":"soon"})", "unknown",
               "fetchTime: expected number, found string"},
          Case{"not an object", R"([1])", "unknown", "expected object, found array"},
          Case{"not JSON", "{", "unknown", "unreadable"}}) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's store, and the temporary stream closes it before the config
        // reads it.
        std::ofstream(folder / "RemoteConfig.json", std::ios::trunc) << c.stored;
        auto log = folder / (c.name + ".log");
        // The log is open just while the config is made, so it catches what reading the store
        // reports.
        ASSERT_TRUE(core::Logger::setLogFile(log));
        auto config = makeConfig("/nothing-here");
        core::Logger::closeLogFile();
        EXPECT_EQ(config->configValue("country").stringValue(), c.country);
        std::ifstream file(log);
        std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (c.logged.empty()) {
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
    }
}

// Text that is not JSON, such as "US" or an empty string, has no JSON value, while a string
// carrying JSON gives the parsed form. Values that are not strings read as compact JSON text: 3 as
// "3", an object as {"a":[1,2]} without spaces.
TEST(RemoteConfigValueTest, TypedAccess) {
    struct Case {
        std::string name;
        RemoteConfigValue value;
        std::string text;
        // Empty when jsonValue() must give nothing.
        std::optional<json> parsed;
    };
    // A braced list of pairs that start with a string becomes a JSON object, so {"a", {1, 2}} is a
    // key with an array.
    std::vector<Case> cases{
        {"plain string", {json("US"), Source::Remote}, "US", std::nullopt},
        {"JSON carried as text",
         {json(R"({"a":[1,2]})"), Source::Remote},
         R"({"a":[1,2]})",
         json{{"a", {1, 2}}}},
        {"JSON object", {json{{"a", {1, 2}}}, Source::Remote}, R"({"a":[1,2]})", json{{"a", {1, 2}}}},
        {"number", {json(3), Source::Default}, "3", json(3)},
        {"Boolean", {json(true), Source::Remote}, "true", json(true)},
        {"empty string", {json(""), Source::Remote}, "", std::nullopt},
        {"static", {}, "", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.value.stringValue(), item.text);
        EXPECT_EQ(item.value.jsonValue(), item.parsed);
    }
}

TEST(NetworkSettingsTest, EnvironmentOverridesDefaultsFileOverridesBuiltIn) {
    testkit::TemporaryFolder folder;
    core::UserDefaults defaults(folder / "defaults.json");
    // Stands in for the process environment with every variable unset, so the machine's real
    // settings cannot affect the result.
    auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
    EXPECT_EQ(net::NetworkSettings::load(defaults, noEnvironment), net::NetworkSettings::builtIn());

    defaults.setString("net.storageURL", "https://bucket.test/upload/");
    defaults.setString("net.remoteConfigURL", "not a url");
    defaults.setDouble("net.remoteConfigFetchInterval", 60);
    auto fromFile = net::NetworkSettings::load(defaults, noEnvironment);
    EXPECT_EQ(fromFile.storageURL, "https://bucket.test/upload/");
    // A value that is not a URL is passed over and the built-in one stays, without spoiling its
    // valid neighbours in the same file.
    EXPECT_EQ(fromFile.remoteConfigURL, net::NetworkSettings::builtIn().remoteConfigURL);
    EXPECT_EQ(fromFile.remoteConfigFetchInterval, 60);

    std::map<std::string, std::string> environment{{"CORVANE_STORAGE_URL", "http://127.0.0.1:9/put/"},
                                                   {"CORVANE_STORAGE_PUBLIC_URL", "ftp://nope/"},
                                                   {"CORVANE_REMOTE_CONFIG_FETCH_INTERVAL", "5"}};
    // Gives an empty optional for an unset name, which lets the settings fall through to the next
    // source.
    auto both = net::NetworkSettings::load(defaults, [&](const char* name) {
        auto found = environment.find(name);
        return found == environment.end() ? std::optional<std::string>() : found->second;
    });
    EXPECT_EQ(both.storageURL, "http://127.0.0.1:9/put/");
    // The ftp URL is refused even though it comes from the environment, and as the defaults file
    // sets none, the built-in one remains.
    EXPECT_EQ(both.storagePublicBaseURL, net::NetworkSettings::builtIn().storagePublicBaseURL);
    // The environment's text "5" is read as a number and wins over the 60 in the defaults file.
    EXPECT_EQ(both.remoteConfigFetchInterval, 5);
}

} // namespace
