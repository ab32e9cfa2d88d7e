/*
 * Tells whether the machine has a usable default route by parsing the kernel's text route tables,
 * and watches for changes on a thread of its own. start() creates an event descriptor and the
 * thread running watch(); stop() writes to that descriptor to wake the thread, joins it and then
 * closes the descriptor. watch() sleeps on a netlink socket, or rereads the tables on a timer when
 * it has none. The callback runs on the watching thread and carries no state, so the new answer
 * has to be read through isReachable().
 */
#include <net/RouteReachabilitySource.h>

#include <core/FileManager.h>
#include <core/Logger.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace net {

namespace {

// Route flags of the kernel's tables (linux/route.h).
constexpr unsigned long routeUp = 0x0001;
constexpr unsigned long routeReject = 0x0200;
// Without netlink the tables are read again this often.
constexpr int fallbackPollMilliseconds = 5000;

std::vector<std::vector<std::string>> rows(std::string_view table) {
    std::vector<std::vector<std::string>> result;
    std::istringstream lines{std::string(table)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;)
            row.push_back(word);
        if (!row.empty())
            result.push_back(std::move(row));
    }
    return result;
}

// stoul stops at the first character that is not a hex digit, so the whole text must have been
// used. The column title "Flags" would otherwise pass as 15, because F is a hex digit.
std::optional<unsigned long> hex(const std::string& text) {
    try {
        std::size_t used = 0;
        unsigned long value = std::stoul(text, &used, 16);
        if (used != text.size())
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

// Flags 0003 pass, as the up bit is set and the reject bit is not; 0201 is up but rejects its
// traffic, so it fails.
bool usable(const std::string& device, const std::string& flagsText) {
    auto flags = hex(flagsText);
    return flags && (*flags & routeUp) && !(*flags & routeReject) && device != "lo";
}

} // namespace

RouteReachabilitySource::RouteReachabilitySource(std::filesystem::path procNet)
    : m_procNet(std::move(procNet)) {}

RouteReachabilitySource::~RouteReachabilitySource() {
    stop();
}

bool RouteReachabilitySource::hasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line names the columns.
    for (const auto& row : rows(ipv4Table)) {
        // A default route has both destination and mask zero, so it matches every address. The
        // size check comes first because row[7] is read.
        if (row.size() >= 8 && row[1] == "00000000" && row[7] == "00000000" && usable(row[0], row[3]))
            return true;
    }
    // Destination, prefix length, source, source prefix length, next hop, metric, refs, use, flags, device.
    for (const auto& row : rows(ipv6Table)) {
        if (row.size() >= 10 && row[0] == std::string(32, '0') && row[1] == "00" && usable(row[9], row[8]))
            return true;
    }
    return false;
}

bool RouteReachabilitySource::isReachable() const {
    auto ipv4 = core::FileManager::readFile(m_procNet / "route");
    auto ipv6 = core::FileManager::readFile(m_procNet / "ipv6_route");
    // A table that could not be read counts as empty, so the other one decides alone.
    return hasDefaultRoute(ipv4.value_or(""), ipv6.value_or(""));
}

void RouteReachabilitySource::start(std::function<void()> changed) {
    // A second start() while the thread runs changes nothing: the first callback stays and the new
    // one is dropped.
    if (m_thread.joinable())
        return;
    m_stopEvent = eventfd(0, EFD_CLOEXEC);
    if (m_stopEvent < 0) {
        core::Logger::error("reachability: no event descriptor; route changes are not watched");
        return;
    }
    m_thread = std::thread([this, changed = std::move(changed)] { watch(changed); });
}

// Must not be called from the callback, which runs on the very thread joined here.
void RouteReachabilitySource::stop() {
    if (m_thread.joinable()) {
        std::uint64_t one = 1;
        // watch() never reads the counter, so the descriptor stays readable and a stop sent before
        // poll() is not lost.
        [[maybe_unused]] auto written = write(m_stopEvent, &one, sizeof one);
        m_thread.join();
    }
    if (m_stopEvent >= 0) {
        close(m_stopEvent);
        m_stopEvent = -1;
    }
}

void RouteReachabilitySource::watch(std::function<void()> changed) {
    int routes = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (routes >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups =
            RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(routes, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(routes);
            routes = -1;
        }
    }
    if (routes < 0)
        core::Logger::info("reachability: no netlink socket; reading the route tables periodically");

    bool last = isReachable();
    for (;;) {
        std::array<pollfd, 2> watched{pollfd{m_stopEvent, POLLIN, 0}, pollfd{routes, POLLIN, 0}};
        // Without netlink only the stop event is polled, and the timeout paces the rereading; with
        // it the wait has no time limit.
        int ready = poll(watched.data(), routes >= 0 ? 2 : 1, routes >= 0 ? -1 : fallbackPollMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN)
            break;
        if (routes >= 0 && (watched[1].revents & POLLIN)) {
            // A burst of messages is one change: drain them all, then report once.
            std::array<char, 8192> buffer;
            while (recv(routes, buffer.data(), buffer.size(), 0) > 0) {
            }
            changed();
        } else if (routes < 0) {
            // The timer branch reports only when the answer flips, while the netlink branch
            // reports each burst even if the answer is the same.
            bool now = isReachable();
            if (now != last) {
                last = now;
                changed();
            }
        }
    }
    if (routes >= 0)
        close(routes);
}

} // namespace net
