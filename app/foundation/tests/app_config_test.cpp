/*
 * Checks how the app picks its version, hosts, settings and daily open count out of stored
 * defaults, a bundle and an injected environment. State passes from one simulated launch to the
 * next through a JSON defaults file in a temporary folder made by each test, so tests do not see
 * each other's stored values. `AppConfig` cases run through the `Launch` helper, while
 * `compareVersion`, `switchResourceHost`, `resourceHost` and `AppSettings::load` are called
 * directly. A few tests also touch process-wide objects, namely the notification center, the main
 * run loop with its clock, the log file and the time zone, so the order of steps matters there.
 */
#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>
#include <foundation/CompareVersion.h>
#include <foundation/StatusConfig.h>

#include <core/Hex.h>
#include <core/Logger.h>
#include <core/ManualClock.h>
#include <core/NotificationCenter.h>
#include <core/RunLoop.h>
#include <core/SteadyClock.h>
#include <core/UserDefaults.h>

#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

namespace {

// At namespace scope the folder is set up before the first test runs and lasts until the process
// exits.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The primary address carries a path and the fallback has none, so an expected URL shows both
// which host was used and that its path was kept. Fields not set here keep the defaults of
// `AppSettings`.
AppSettings testSettings() {
    AppSettings settings;
    settings.primaryResourceHost = "https://primary.test/cdn/";
    settings.fallbackResourceHost = "https://fallback.test/";
    settings.storePageURL = "https://store.test/app";
    return settings;
}

// One launch of the app: a bundle carrying `version` (none: no Info.plist) and the defaults in `home`.
class Launch {
public:
    // Creating a second `Launch` over the same `home` plays a restart: it opens the same defaults
    // file but builds a new configuration.
    Launch(const testkit::TemporaryFolder& home, std::optional<std::string> version,
           std::shared_ptr<net::Reachability> reachability = nullptr)
        : m_defaults(home / "UserDefaults.json") {
        auto bundle = home / "bundle";
        std::filesystem::create_directories(bundle);
        // Launches in one test share this bundle folder. Without the removal, a launch with no
        // version would read the plist left by the launch before it.
        std::filesystem::remove(bundle / "Info.plist");
        if (version)
            home.write("bundle/Info.plist", "<plist><dict><key>CFBundleShortVersionString</key><string>" +
                                                *version + "</string></dict></plist>");
        // The configuration works on this launch's own defaults object, so a test can change a
        // value through `defaults()` and see how the live configuration reacts.
        config = AppConfig::create(
            {&m_defaults, core::Bundle(bundle), std::move(reachability), nullptr, testSettings()});
    }

    core::UserDefaults& defaults() { return m_defaults; }
    std::shared_ptr<AppConfig> config;

private:
    core::UserDefaults m_defaults;
};

// Components are compared as numbers from left to right, which is why "1.10" is above "1.9"
// although it sorts below it as text.
TEST(CompareVersionTest, OrdersComponentsNumerically) {
    struct Case {
        const char* a;
        const char* b;
        // Sign of the comparison of `a` with `b`: -1 when `a` is lower, 0 when equal, 1 when
        // higher.
        int expected;
    };
    // A missing component counts as 0, so "1.2" equals "1.2.0". A component that is not entirely a
    // number also counts as 0: "1.2b" reads as 1, 0 and equals "1.0", and "1..2" reads as 1, 0, 2.
    // One leading sign is accepted, so "+2" is 2, but "+-1" is not a number and gives 0.
    const std::vector<Case> cases{
        {"1.0", "1.0.1", -1},
        {"2.0", "1.9.9", 1},
        {"1.a", "1.0", 0},
        {"", "0", 0},
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"3", "10", -1},
        {"1.0.0", "1", 0},
        {"+2", "2", 0},
        {"-1", "0", -1},
        {"1..2", "1.0.2", 0},
        {"1. 2", "1.0", 0},
        {"1.2b", "1.0", 0},
        {"+-1", "0", 0},
        {"2.0.0.1", "2", 1},
        {"0.9", "", 1},
        {"99999999999999999999", "1", -1}, // out of range reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersion(c.a, c.b), c.expected);
        // Swapping the arguments must flip the sign, so each row also covers the opposite order; a
        // row expecting 0 expects 0 both ways.
        EXPECT_EQ(compareVersion(c.b, c.a), -c.expected);
    }
}

// Each block ends its launch before the next one opens the same defaults file. The sequence is
// 1.0.0, 1.0.0, 1.1.0 and then no version, and every block relies on what the block before it
// stored.
TEST(AppConfigTest, VersionKeysOnFirstLaunchUpdateAndRelaunch) {
    testkit::TemporaryFolder home;
    {
        Launch first(home, "1.0.0");
        EXPECT_EQ(first.config->appVersion(), "1.0.0");
        EXPECT_EQ(first.config->oldAppVersion(), std::nullopt);
        EXPECT_EQ(first.defaults().stringForKey("KAppVersionKey"), "1.0.0");
        // Reading the raw object tells "never written" apart from a stored false, which
        // `boolForKey` alone would show less clearly.
        EXPECT_EQ(first.defaults().object("kIsUpdateFromOldVersion"), std::nullopt);
    }
    {
        Launch relaunch(home, "1.0.0");
        // The old version is the value found in the defaults before this launch writes its own, so
        // on a relaunch it equals the current version.
        EXPECT_EQ(relaunch.config->oldAppVersion(), "1.0.0");
        EXPECT_EQ(relaunch.defaults().stringForKey("KAppVersionKey"), "1.0.0");
        EXPECT_EQ(relaunch.defaults().object("kIsUpdateFromOldVersion"), std::nullopt);
    }
    {
        Launch update(home, "1.1.0");
        EXPECT_EQ(update.config->appVersion(), "1.1.0");
        // The configuration still reports 1.0.0 although the stored key already holds 1.1.0: the
        // old value is taken before the key is overwritten.
        EXPECT_EQ(update.config->oldAppVersion(), "1.0.0");
        EXPECT_EQ(update.defaults().stringForKey("KAppVersionKey"), "1.1.0");
        EXPECT_EQ(update.defaults().boolForKey("kIsUpdateFromOldVersion"), true);
    }
    {
        // The update flag is never cleared by a later relaunch; a bundle without a version stores "".
        Launch unversioned(home, std::nullopt);
        EXPECT_EQ(unversioned.config->appVersion(), "");
        EXPECT_EQ(unversioned.config->oldAppVersion(), "1.1.0");
        EXPECT_EQ(unversioned.defaults().stringForKey("KAppVersionKey"), "");
        EXPECT_EQ(unversioned.defaults().boolForKey("kIsUpdateFromOldVersion"), true);
        // An empty version still gives a usable address, with nothing after "version=".
        EXPECT_EQ(unversioned.config->versionURL()->absoluteString(),
                  "https://primary.test/cdn/corvane/version/ios_version.json?version=");
    }
}

TEST(AppConfigTest, StoredCountryAndSaveResultConfigAreReadAtCreation) {
    testkit::TemporaryFolder home;
    {
        Launch fresh(home, "1.0");
        // These are the values reported when the defaults file holds nothing yet.
        EXPECT_EQ(fresh.config->county(), "unknown");
        EXPECT_EQ(fresh.config->saveResultKits(), std::nullopt);
        EXPECT_EQ(fresh.config->iTunesUrl(), "https://store.test/app");
        EXPECT_EQ(fresh.config->kAppearanceKey(), "kAppearanceKey");
        EXPECT_EQ(fresh.config->appearance(), 0);
        EXPECT_FALSE(fresh.config->isReachable());
        // Both values are written after `fresh.config` was created, so it is the next launch that
        // has to pick them up.
        fresh.defaults().setString("kCurrentCountryKey", "FR");
        fresh.defaults().setDictionary("kResultRemoteConfig", {{"create", core::PropertyValue::Array{1, 2}},
                                                               {"enhance", core::PropertyValue::Array{}}});
    }
    {
        Launch later(home, "1.0");
        EXPECT_EQ(later.config->county(), "FR");
        // The empty list under "enhance" must survive as an entry of its own rather than be
        // dropped.
        EXPECT_EQ(later.config->saveResultKits(),
                  (AppConfig::SaveResultKits{{"create", {1, 2}}, {"enhance", {}}}));
        // A stored value of another form is not taken.
        later.defaults().setDictionary("kResultRemoteConfig",
                                       {{"create", core::PropertyValue::Array{1, "2"}}});
    }
    Launch third(home, "1.0");
    // One string among the numbers, as in {1, "2"}, discards the whole dictionary. The result is
    // no value at all, not a list holding just the 1.
    EXPECT_EQ(third.config->saveResultKits(), std::nullopt);
}

TEST(AppConfigTest, ResourceAddressesFollowTheStoredHost) {
    testkit::TemporaryFolder home;
    Launch launch(home, "2.3.1");
    auto& config = *launch.config;
    using Getter = std::optional<core::URL> (AppConfig::*)() const;
    // Pointers to the member functions let one loop check all the getters that share this
    // signature; `policyURL` and `termsURL` return plain text and are checked apart.
    const std::vector<std::pair<Getter, std::string>> getters{
        {&AppConfig::stickerPacksURL, "corvane/sticker/ios_sticker_packs_v1.json?version=2.3.1"},
        {&AppConfig::backgroundPacksURL, "corvane/bg/ios_bg_packs.json?version=2.3.1"},
        {&AppConfig::shapePacksURL, "corvane/shape/ios_shape_packs.json?version=2.3.1"},
        {&AppConfig::fontPacksURL, "corvane/font/ios_font_packs.json?version=2.3.1"},
        {&AppConfig::versionURL, "corvane/version/ios_version.json?version=2.3.1"},
        {&AppConfig::templatePacksURL, "corvane/ios/template/ios_template_packs_v1.json?version=2.3.1"},
    };
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string expectedBase;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, "https://primary.test/cdn/"},
        {"fallback stored", "https://fallback.test/", "https://fallback.test/"},
        {"remote host stored", "https://origin.test/res/", "https://origin.test/res/"},
        {"plain http stored", "http://origin.test/", "https://primary.test/cdn/"},
        {"no trailing slash", "https://origin.test", "https://primary.test/cdn/"},
        {"not a URL", "../../etc/", "https://primary.test/cdn/"},
    };
    // The configuration is created once, before the loop, and only the defaults change between
    // cases. The checks therefore need the getters to read the stored host on each call instead of
    // keeping the one seen at creation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            launch.defaults().setString("kResourceHost", *c.stored);
        else
            launch.defaults().removeObject("kResourceHost");
        for (const auto& [getter, path] : getters) {
            auto url = (config.*getter)();
            // This has to stop the test on failure, since the next line dereferences the optional.
            ASSERT_TRUE(url.has_value()) << path;
            EXPECT_EQ(url->absoluteString(), c.expectedBase + path);
        }
        EXPECT_EQ(config.policyURL(),
                  c.expectedBase + "website/tembrel/corvane_policy_ios_v1.html?version=2.3.1");
        EXPECT_EQ(config.termsURL(),
                  c.expectedBase + "website/tembrel/corvane_terms_of_use_ios_v1.html?version=2.3.1");
    }
}

// The space in "1.0 beta" makes the text unfit for a URL, so the getter that returns a parsed URL
// gives nothing. `policyURL` returns the joined text as it is, space included.
TEST(AppConfigTest, AVersionThatCannotBeInAURLGivesNoAddress) {
    testkit::TemporaryFolder home;
    Launch launch(home, "1.0 beta");
    EXPECT_EQ(launch.config->stickerPacksURL(), std::nullopt);
    EXPECT_EQ(launch.config->policyURL(),
              "https://primary.test/cdn/website/tembrel/corvane_policy_ios_v1.html?version=1.0 beta");
}

TEST(AppConfigTest, SwitchResourceHostAlternatesBetweenTheTwoHosts) {
    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    struct Case {
        const char* name;
        std::optional<std::string> failedHost;
        std::string stored;
    };
    // Only a failure on exactly the primary host name selects the fallback. Any other input,
    // including no host or the full primary address, selects the primary.
    const std::vector<Case> cases{
        {"failure on the primary host", "primary.test", "https://fallback.test/"},
        {"failure on the fallback host", "fallback.test", "https://primary.test/cdn/"},
        {"failure on another host", "origin.test", "https://primary.test/cdn/"},
        {"no host", std::nullopt, "https://primary.test/cdn/"},
        {"the primary address, not its host name", "https://primary.test/cdn/", "https://primary.test/cdn/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no case expects is put back each time. Several cases in a row expect the
        // primary address, and without this reset a call that stored nothing would still pass.
        defaults.setString("kResourceHost", "https://before.test/");
        switchResourceHost(c.failedHost, defaults, testSettings());
        EXPECT_EQ(defaults.stringForKey("kResourceHost"), c.stored);
    }
}

TEST(AppConfigTest, ReachabilityCallbacksPostOldAndNewValues) {
    testkit::TemporaryFolder home;
    auto source = std::make_shared<net::ManualReachabilitySource>(true);
    auto reachability = std::make_shared<net::Reachability>(source);
    std::vector<std::pair<bool, bool>> posted;
    // Each notification is kept as an (old, new) pair, in the order of arrival, so the later
    // checks cover both values and sequence.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "NetworkReachableChanged", [&](const core::Notification& notification) {
            posted.emplace_back(std::any_cast<bool>(notification.userInfo.at("old")),
                                std::any_cast<bool>(notification.userInfo.at("new")));
        });

    Launch launch(home, "1.0", reachability);
    // The state is already known before the run loop has been drained, so it is taken from the
    // source at creation and not from the first callback.
    EXPECT_TRUE(launch.config->isReachable());
    // The watch reports the current state once after it starts: a callback without a change.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(posted, (std::vector<std::pair<bool, bool>>{{true, true}}));

    source->setReachable(false);
    // Draining after each change lets the work queued on the main loop finish before the state is
    // checked or changed again.
    core::RunLoop::main().drainMain();
    EXPECT_FALSE(launch.config->isReachable());
    source->setReachable(true);
    core::RunLoop::main().drainMain();
    // A direct call with no change in between posts as well, with equal values. This is the fourth
    // pair, {true, true}.
    launch.config->reachabilityChanged();
    EXPECT_EQ(posted,
              (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, true}, {true, true}}));

    // A configuration that is gone no longer listens.
    launch.config.reset();
    // The test still holds the source and the reachability object, so the change does happen. The
    // count staying at 4 shows that the released configuration posts nothing more.
    source->setReachable(false);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(posted.size(), 4u);
}

TEST(StatusConfigTest, OpenCounterIsPerDay) {
    // The counter's key contains a calendar date, so the time zone is fixed to keep the expected
    // dates the same on every machine. `tzset` makes the C library read the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-05-01 10:00 UTC.
    auto clock = std::make_shared<core::ManualClock>(1714521600.0 + 10 * 3600);
    // The counter takes its date from the main run loop's clock, so a manual clock there lets the
    // test move to another day without waiting.
    core::RunLoop::main().setClock(clock);
    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    StatusConfig status(defaults);

    EXPECT_EQ(status.openCountKey(), "KAPPOpenCount2024-05-01");
    EXPECT_EQ(status.openCount(), 0);
    // Each pass reads the stored count and writes it back one higher, going from 0 to 3 under a
    // single key.
    for (int launch = 1; launch <= 3; ++launch)
        status.setOpenCount(status.openCount() + 1);
    EXPECT_EQ(defaults.integerForKey("KAPPOpenCount2024-05-01"), 3);

    // 10 hours plus 14 make exactly 24, so the clock stands on midnight and that instant must
    // already count as the new day.
    clock->advance(14 * 3600); // 2024-05-02 00:00
    EXPECT_EQ(status.openCountKey(), "KAPPOpenCount2024-05-02");
    EXPECT_EQ(status.openCount(), 0);
    status.setOpenCount(status.openCount() + 1);
    EXPECT_EQ(defaults.integerForKey("KAPPOpenCount2024-05-02"), 1);
    // The new day starts under its own key and leaves the earlier day's count in place.
    EXPECT_EQ(defaults.integerForKey("KAPPOpenCount2024-05-01"), 3);

    // The main run loop is shared by the whole process, so the manual clock must not stay for
    // later tests. The checks above do not end the test when they fail, so this line is still
    // reached.
    core::RunLoop::main().setClock(std::make_shared<core::SteadyClock>());
}

TEST(AppSettingsTest, OverridesMustBeSecureBaseAddresses) {
    struct Case {
        const char* text;
        bool isHost;
    };
    const std::vector<Case> hosts{
        {"https://cdn.test/", true},
        {"https://cdn.test/res/v1/", true},
        {"https://cdn.test", false},
        {"http://cdn.test/", false},
        {"https://cdn.test/a?b=/", false},
        {"https://cdn.test/#/", false},
        {"https://user@cdn.test/", false},
        {"ftp://cdn.test/", false},
        {"", false},
        {"/var/lib/", false},
        {"https:///", false},
        {"https://cdn test/", false},
    };
    for (const auto& c : hosts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppSettings::isResourceHost(c.text), c.isHost);
    }

    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    // The environment is passed in as a function, so variables set on the machine running the
    // tests do not reach these checks.
    auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
    EXPECT_EQ(AppSettings::load(defaults, noEnvironment), AppSettings::builtIn());
    // The built-in hosts must pass the same rule as overrides, since they are what remains when an
    // override is refused.
    EXPECT_TRUE(AppSettings::isResourceHost(AppSettings::builtIn().primaryResourceHost));
    EXPECT_TRUE(AppSettings::isResourceHost(AppSettings::builtIn().fallbackResourceHost));

    defaults.setString("app.primaryResourceHost", "https://file.test/");
    defaults.setString("app.fallbackResourceHost", "http://insecure.test/");
    defaults.setString("app.storePageURL", "https://store.test/file");
    // The environment is asked first, then the defaults, then the built-in value. A refused value
    // only gives way to the next source: the "javascript:" page from the environment is dropped
    // and the page from the defaults is used, while the plain http fallback ends at the built-in
    // host.
    std::map<std::string, std::string> environment{{"CORVANE_RESOURCE_HOST", "https://env.test/"},
                                                   {"CORVANE_STORE_PAGE_URL", "javascript:alert(1)"}};
    auto settings = AppSettings::load(defaults, [&](const char* name) {
        auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_EQ(settings.primaryResourceHost, "https://env.test/");
    EXPECT_EQ(settings.fallbackResourceHost, AppSettings::builtIn().fallbackResourceHost);
    EXPECT_EQ(settings.storePageURL, "https://store.test/file");
}

TEST(AppSettingsTest, PlainHttpIsTakenOnlyForLoopbackAddresses) {
    struct Case {
        std::string text;
        bool isHost;
        // Part of the logged reason for a refusal.
        std::string reason;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:8080/", true, ""},
        {"http://127.1.2.3:8080/", true, ""},
        {"http://[::1]:8080/", true, ""},
        {"http://127.0.0.1.example.com/", false, "only for a loopback address"},
        {"http://localhost.example/", false, "only for a loopback address"},
        {"http://[::ffff:8.8.8.8]/", false, "only for a loopback address"},
        {"http://10.0.0.1/", false, "only for a loopback address"},
        {"http://127.0.0.1:8080", false, "must end in"},
        {"http://user@127.0.0.1/", false, "user name"},
    };
    testkit::TemporaryFolder home;
    auto noEnvironment = [](const char*) { return std::optional<std::string>(); };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppSettings::isResourceHost(c.text), c.isHost);
        auto checked = AppSettings::checkResourceHost(c.text);
        // Stops here on a mismatch, because the next block reads `error()`, which is there only
        // when no value is.
        ASSERT_EQ(checked.hasValue(), c.isHost);
        if (!c.isHost) {
            EXPECT_NE(checked.error().message.find(c.reason), std::string::npos) << checked.error().message;
        }

        // Through the settings: taken, or left at the built-in host with the reason logged.
        core::UserDefaults defaults(home / ("defaults" + std::to_string(i) + ".json"));
        // The defaults and the log file carry the case's index in their names, so neither a stored
        // address nor a logged line leaks into the next case.
        defaults.setString("app.primaryResourceHost", c.text);
        auto log = home / ("settings" + std::to_string(i) + ".log");
        // The log file must be set before `load`, since the reason for a refusal is written while
        // loading.
        ASSERT_TRUE(core::Logger::setLogFile(log));
        auto settings = AppSettings::load(defaults, noEnvironment);
        // Closing first makes sure that what was logged is in the file before it is read back.
        core::Logger::closeLogFile();
        std::ifstream file(log);
        std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (c.isHost) {
            EXPECT_EQ(settings.primaryResourceHost, c.text);
            // An accepted address must log nothing, so the whole file is compared rather than
            // searched.
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_EQ(settings.primaryResourceHost, AppSettings::builtIn().primaryResourceHost);
            EXPECT_NE(logged.find("ignored app.primaryResourceHost: "), std::string::npos) << logged;
            EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        }
    }
}

TEST(AppSettingsTest, AdUnitsAndBackEndComeFromTheSettingsWithLocalByDefault) {
    auto builtIn = AppSettings::builtIn();
    EXPECT_EQ(builtIn.adBackEnd, AppSettings::AdBackEnd::Local);
    for (const auto* id : {&builtIn.adUnits.editingBanner, &builtIn.adUnits.resultInterstitial,
                           &builtIn.adUnits.resultNative, &builtIn.adUnits.pickerInterstitial,
                           &builtIn.adUnits.testBanner, &builtIn.adUnits.testInterstitial})
        EXPECT_TRUE(AppSettings::isAdUnitID(*id)) << *id;

    // An ID has 1 to 128 characters, with both sides of the upper limit tested, and may hold no
    // space, line break or quote.
    const std::vector<std::pair<std::string, bool>> ids{{"ca-app-pub-0000000000000000/1111111111", true},
                                                        {"a", true},
                                                        {"", false},
                                                        {"has space", false},
                                                        {"line\nbreak", false},
                                                        {"quote\"", false},
                                                        {std::string(129, 'a'), false},
                                                        {std::string(128, 'a'), true}};
    for (const auto& [text, valid] : ids)
        EXPECT_EQ(AppSettings::isAdUnitID(text), valid) << text;

    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    defaults.setString("ads.backEnd", "somewhere-else");
    defaults.setString("ads.editingBanner", "file/banner");
    defaults.setString("ads.resultNative", "bad id");
    defaults.setString("ads.testInterstitial", "file/test");
    // The rows cover each mix of sources: both set, environment only, defaults only, and values
    // that are refused. An empty variable counts as refused, so the test banner keeps its built-in
    // ID.
    std::map<std::string, std::string> environment{{"CORVANE_AD_BACKEND", "network"},
                                                   {"CORVANE_AD_EDITING_BANNER", "env/banner"},
                                                   {"CORVANE_AD_PICKER_INTERSTITIAL", "env/picker"},
                                                   {"CORVANE_AD_TEST_BANNER", ""}};
    auto settings = AppSettings::load(defaults, [&](const char* name) {
        auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
    // Neither "network" from the environment nor "somewhere-else" from the defaults is taken as a
    // back end here, so it stays local.
    EXPECT_EQ(settings.adBackEnd, AppSettings::AdBackEnd::Local);
    EXPECT_EQ(settings.adUnits.editingBanner, "env/banner");
    EXPECT_EQ(settings.adUnits.resultInterstitial, builtIn.adUnits.resultInterstitial);
    EXPECT_EQ(settings.adUnits.resultNative, builtIn.adUnits.resultNative);
    EXPECT_EQ(settings.adUnits.pickerInterstitial, "env/picker");
    EXPECT_EQ(settings.adUnits.testBanner, builtIn.adUnits.testBanner);
    EXPECT_EQ(settings.adUnits.testInterstitial, "file/test");
}

TEST(AppSettingsTest, MaterialKeysHaveBuiltInValuesAndCheckedOverrides) {
    auto builtIn = AppSettings::builtIn();
    EXPECT_EQ(builtIn.materialKey, "quartzmint.fabric.driftwoodlane");
    // The vector is held as raw bytes, so it is compared through its hex form; 32 digits stand for
    // 16 bytes.
    EXPECT_EQ(core::hex::encode(builtIn.materialIV), "3a8c19d27e450b6c93e1a47d2c58b0e6");
    EXPECT_EQ(builtIn.materialDecrypterKey.size(), 31u);

    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    defaults.setString("materials.key", "short");                           // under 16 bytes: refused
    defaults.setString("materials.iv", "00112233445566778899aabbccddeeff"); // taken
    defaults.setString("materials.decrypterKey", "file.decrypter.key");
    // Each name has one source that fails and one that holds, so together they show that a refused
    // or empty variable does not hide a good stored value, and that a refused stored value does
    // not block the variable.
    std::map<std::string, std::string> environment{{"CORVANE_MATERIAL_KEY", "sixteen.bytes.key"},
                                                   {"CORVANE_MATERIAL_IV", "0011"}, // not 16 bytes: refused
                                                   {"CORVANE_MATERIAL_DECRYPTER_KEY", ""}};
    auto settings = AppSettings::load(defaults, [&](const char* name) {
        auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
    // This text has 17 bytes, so the key needs at least 16 bytes rather than exactly 16.
    EXPECT_EQ(settings.materialKey, "sixteen.bytes.key");
    EXPECT_EQ(core::hex::encode(settings.materialIV), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(settings.materialDecrypterKey, "file.decrypter.key");
}

// The free function applies the same address rule as the settings do, including plain http for
// loopback, and needs no `AppConfig`. A refused stored host gives the primary host of the settings
// passed in.
TEST(AppConfigTest, ResourceHostIsTheStoredHostWhenItIsOne) {
    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "UserDefaults.json");
    auto settings = testSettings();
    EXPECT_EQ(resourceHost(defaults, settings), "https://primary.test/cdn/");
    defaults.setString("kResourceHost", "http://127.0.0.1:8080/res/");
    EXPECT_EQ(resourceHost(defaults, settings), "http://127.0.0.1:8080/res/");
    defaults.setString("kResourceHost", "http://elsewhere.test/");
    EXPECT_EQ(resourceHost(defaults, settings), "https://primary.test/cdn/");
}

} // namespace

} // namespace foundation
