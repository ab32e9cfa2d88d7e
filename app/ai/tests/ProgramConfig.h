#pragma once

// The program's foundation::AppConfig::shared(), made once over a manual reachability source and a
// remote configuration that nobody serves (a refused loopback port), so that no test reaches a server.
// Include it in one test program only together with a file-scope home folder (TemporaryFolder::asHome()),
// which must exist before the first call.

#include <foundation/AppConfig.h>

#include <net/HttpClient.h>
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>
#include <net/RemoteConfig.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

namespace ai::testing {

// The reachability source behind the program's AppConfig (reachable at start).
inline net::ManualReachabilitySource& programReachability() {
    static const std::shared_ptr<net::ManualReachabilitySource> source = [] {
        setenv("CORVANE_REMOTE_CONFIG_URL", "http://127.0.0.1:9/remote-config.json", 1);
        auto made = std::make_shared<net::ManualReachabilitySource>(true);
        net::Reachability::setShared(std::make_shared<net::Reachability>(made));
        foundation::AppConfig::shared();
        return made;
    }();
    return *source;
}

// Switches the network and lets the program's AppConfig hear of it.
inline void setReachable(bool reachable) {
    programReachability().setReachable(reachable);
    core::RunLoop::main().drainMain();
}

// Makes `values` the remote configuration the program's AppConfig takes its prompt hints from.
inline void setRemoteValues(const nlohmann::json& values) {
    programReachability();
    static net::HttpClient client;
    static net::RemoteConfig remote("http://127.0.0.1:9/unused.json", 0,
                                    core::FileManager::homeDirectory() / "TestRemoteConfig.json", client);
    remote.setDefaults(values);
    foundation::AppConfig::shared().loadRemoteConfig(false, remote);
}

} // namespace ai::testing
