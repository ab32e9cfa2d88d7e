#pragma once

#include <net/ReachabilitySource.h>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <thread>

namespace net {

// The network counts as reachable while the machine has a usable default route (IPv4 or IPv6, not on
// the loopback interface, not a reject route). Route and address changes are heard on a netlink socket;
// where none can be opened, the route tables are read again every few seconds instead.
class RouteReachabilitySource final : public ReachabilitySource {
public:
    // The tables are read from `procNet` ("/proc/net" on a real system: files "route" and "ipv6_route").
    explicit RouteReachabilitySource(std::filesystem::path procNet = "/proc/net");
    ~RouteReachabilitySource() override;

    bool isReachable() const override;
    void start(std::function<void()> changed) override;
    void stop() override;

    // True when the IPv4 table (the text of /proc/net/route) or the IPv6 table (/proc/net/ipv6_route)
    // holds a default route that is up, not a reject route and not on "lo".
    static bool hasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table);

private:
    void watch(std::function<void()> changed);

    std::filesystem::path m_procNet;
    int m_stopEvent{-1};
    std::thread m_thread;
};

} // namespace net
