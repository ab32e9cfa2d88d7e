/*
 * Builds the one AppConfig of a test program and lets tests steer its network and remote values.
 * Every entry point first goes through makeProgramConfig(), so whichever is called first creates
 * the configuration and its arguments decide the starting state; later calls find the stored
 * source and change nothing.
 */
#include <foundation/testing/ProgramConfig.h>

#include <foundation/AppConfig.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>
#include <net/RemoteConfig.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

namespace foundation::testing {
namespace {

// Port 9 of the loopback address: refused at once, never a name lookup.
constexpr const char* kRefusedRemoteConfig = "http://127.0.0.1:9/remote-config.json";
constexpr const char* kRefusedRemoteDefaults = "http://127.0.0.1:9/unused.json";
constexpr double kFallbackHostWait = 20;

std::shared_ptr<net::ManualReachabilitySource>& madeSource() {
    static std::shared_ptr<net::ManualReachabilitySource> source;
    return source;
}

net::ManualReachabilitySource& makeProgramConfig(NetworkAtStart atStart, bool forgetResourceHost) {
    auto& source = madeSource();
    if (!source) {
        // The address, the source and the shared Reachability must all be in place before
        // AppConfig::shared() first runs.
        setenv("CORVANE_REMOTE_CONFIG_URL", kRefusedRemoteConfig, 1);
        if (forgetResourceHost)
            core::UserDefaults::standard().removeObject("kResourceHost");
        source = std::make_shared<net::ManualReachabilitySource>(atStart == NetworkAtStart::Reachable);
        net::Reachability::setShared(std::make_shared<net::Reachability>(source));
        AppConfig::shared();
    }
    return *source;
}

} // namespace

net::ManualReachabilitySource& programReachability(NetworkAtStart atStart) {
    return makeProgramConfig(atStart, false);
}

void setReachable(bool reachable) {
    programReachability().setReachable(reachable);
    // Drains the main loop so that work queued there by the switch has run before the test goes
    // on.
    core::RunLoop::main().drainMain();
}

bool programConfigOnFallbackHost() {
    // A host stored before an earlier creation is not removed here, so the wait then ends at once.
    makeProgramConfig(NetworkAtStart::Reachable, true);
    return core::RunLoop::main().runUntil(
        [] { return core::UserDefaults::standard().stringForKey("kResourceHost").has_value(); },
        kFallbackHostWait);
}

void setRemoteValues(const nlohmann::json& values) {
    programReachability();
    static net::HttpClient client;
    // Static, so the path under the home folder is fixed on the first call and both objects
    // outlive the calls that use them.
    static net::RemoteConfig remote(kRefusedRemoteDefaults, 0,
                                    core::FileManager::homeDirectory() / "TestRemoteConfig.json", client);
    remote.setDefaults(values);
    AppConfig::shared().loadRemoteConfig(false, remote);
}

} // namespace foundation::testing
