#pragma once

// The program's configuration in tests: foundation::AppConfig::shared(), made once per test program over a
// manual reachability source and a remote configuration that nobody serves (a refused loopback port), so
// that no test reaches a server. The program's home folder (testkit::TemporaryFolder::asHome()) must exist
// before the first call: the configuration keeps the folder it first saw. Main thread only.

#include <nlohmann/json_fwd.hpp>

namespace net {
class ManualReachabilitySource;
} // namespace net

namespace foundation::testing {

// The network when the program's configuration is made.
enum class NetworkAtStart { Reachable, Unreachable };

// The reachability source behind the program's AppConfig, made together with it on the first call; later
// calls return the same source, whatever network they ask for.
net::ManualReachabilitySource& programReachability(NetworkAtStart atStart = NetworkAtStart::Reachable);

// Switches the network and lets the program's AppConfig hear of it.
void setReachable(bool reachable);

// The program's AppConfig as programReachability() makes it, made here with no resource host stored; then
// waits until its refused remote fetch has stored the fallback host. Only after that may a test point
// "kResourceHost" at a host of its own, which the late fallback would otherwise overwrite. False when no
// resource host was stored within 20 s. Made earlier, the configuration is kept and only the wait is done.
bool programConfigOnFallbackHost();

// Makes `values` the remote configuration the program's AppConfig reads.
void setRemoteValues(const nlohmann::json& values);

} // namespace foundation::testing
