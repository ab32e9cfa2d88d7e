#include <foundation/testing/ProgramConfig.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>

#include <net/ManualReachabilitySource.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

namespace kit = foundation::testing;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

core::UserDefaults& standard() {
    return core::UserDefaults::standard();
}

// The configuration lives once per program, so its whole life is one test: made on the fallback host, kept
// by later calls, switched by the test's network and fed the test's remote values.
TEST(ProgramConfig, MadeOnceOnTheFallbackHostThenDrivenByTheTest) {
    // A host left from before would otherwise stay until the refused fetch replaced it, mid-test.
    standard().setString("kResourceHost", "https://stale.example/res/");
    ASSERT_TRUE(kit::programConfigOnFallbackHost());
    EXPECT_EQ(standard().stringForKey("kResourceHost"),
              foundation::AppSettings::current().fallbackResourceHost);

    auto& source = kit::programReachability(kit::NetworkAtStart::Unreachable);
    EXPECT_EQ(&source, &kit::programReachability());
    EXPECT_TRUE(source.isReachable());
    EXPECT_TRUE(foundation::AppConfig::shared().isReachable());

    // Nothing is left to overwrite a host the test sets now.
    standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
    core::RunLoop::main().drainMain();
    EXPECT_EQ(standard().stringForKey("kResourceHost"), "http://127.0.0.1:9/res/");

    for (bool reachable : {false, true, false, true}) {
        kit::setReachable(reachable);
        EXPECT_EQ(foundation::AppConfig::shared().isReachable(), reachable);
    }

    const foundation::AppConfig::PromptHintMap hints{{"en", {"a beach", "a forest"}}};
    kit::setRemoteValues({{"AIBGPromptHintMap", {{"en", {"a beach", "a forest"}}}}});
    EXPECT_EQ(foundation::AppConfig::shared().aiBGPromptHintMap(), hints);
    kit::setRemoteValues(nlohmann::json::object());
    EXPECT_FALSE(foundation::AppConfig::shared().aiBGPromptHintMap());
}

} // namespace
