/*
 * Checks how the app learns whether it has a network, from the routing tables up to the listeners.
 * The first two tests feed table texts to RouteReachabilitySource, directly and through files in a
 * folder. The others put a ManualReachabilitySource under Reachability, so a test sets the state
 * by hand and then runs the main run loop until the queued listener calls arrive. Listener calls
 * are queued and not made in place, so each expectation about them follows a pump or a drain.
 */
#include <net/ManualReachabilitySource.h>
#include <net/Reachability.h>
#include <net/RouteReachabilitySource.h>

#include <core/RunLoop.h>

#include <testkit/TemporaryFolder.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using net::ManualReachabilitySource;
using net::Reachability;
using net::RouteReachabilitySource;

// Column titles that open the IPv4 table. Alone they make a table without routes, which the folder
// test uses to take the default route away.
const std::string ipv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A default route has an all-zero destination and mask (IPv4) or prefix length 00 (IPv6). It
// counts when its flags say up, do not say reject, and it is not on loopback: 0003 passes, 0002
// lacks the up bit, 0201 is up but rejecting. One usable route in either table is enough.
TEST(RouteTableTest, DefaultRouteIsFoundOnlyWhenUsable) {
    struct Case {
        std::string name;
        std::string ipv4;
        std::string ipv6;
        bool reachable;
    };
    // The IPv6 table writes an address as 32 hex digits without separators, so this is the
    // all-zero address, used below as destination, source and next hop.
    const std::string zero32(32, '0');
    std::vector<Case> cases{
        {"no tables", "", "", false},
        {"ipv4 default up", ipv4Header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "",
         true},
        {"ipv4 only a subnet", ipv4Header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         "", false},
        {"ipv4 default down", ipv4Header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
         "", false},
        {"ipv4 default reject", ipv4Header + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
         "", false},
        {"ipv4 default on loopback",
         ipv4Header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {"ipv6 default up", "",
         zero32 + " 00 " + zero32 +
             " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n",
         true},
        {"ipv6 unreachable default on lo", "",
         zero32 + " 00 " + zero32 + " 00 " + zero32 + " ffffffff 00000001 00000000 00200200 lo\n", false},
        {"ipv6 only link-local", "",
         "fe800000000000000000000000000000 40 " + zero32 + " 00 " + zero32 +
             " 00000100 00000001 00000000 00000001 eth0\n",
         false},
        {"garbage", "not a table\n\n\t", "?? ?? ??", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(RouteReachabilitySource::hasDefaultRoute(item.ipv4, item.ipv6), item.reachable);
    }
}

TEST(RouteTableTest, SourceReadsTheTablesOfItsFolder) {
    testkit::TemporaryFolder folder;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // source reads it, and opening it again replaces the earlier table.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
    };
    write("route", ipv4Header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    write("ipv6_route", "");
    RouteReachabilitySource source(folder.path());
    EXPECT_TRUE(source.isReachable());
    write("route", ipv4Header);
    // The answer changes without start() having been called, so isReachable() must read the files
    // afresh and not keep its first result.
    EXPECT_FALSE(source.isReachable());
    // Watching starts and stops cleanly (the watcher thread is joined).
    source.start([] {});
    source.stop();
}

class ReachabilityTest : public ::testing::Test {
protected:
    // Runs what a test left queued, so that it does not run during the next test.
    void TearDown() override { core::RunLoop::main().drainMain(); }

    bool pumpUntil(const std::function<bool()>& predicate) {
        return core::RunLoop::main().runUntil(predicate, testkit::kPatienceSeconds);
    }
};

TEST_F(ReachabilityTest, ListenersHearTheStateThenEachChangeOnTheMainQueue) {
    auto source = std::make_shared<ManualReachabilitySource>(true);
    Reachability reachability(source);
    EXPECT_TRUE(reachability.isReachable());

    std::vector<bool> heard;
    // Stays false once any call arrives off the main thread.
    bool allOnMain = true;
    reachability.startListening([&](bool reachable) {
        allOnMain = allOnMain && core::RunLoop::isMainThread();
        heard.push_back(reachable);
    });
    EXPECT_TRUE(heard.empty()) << "the first call comes in a later turn";
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard, std::vector<bool>{true});

    // Changes reported from another thread arrive on the main queue; a report without a change is silent.
    std::thread([&] { source->setReachable(false); }).join();
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2; }));
    source->setReachable(false);
    // Draining here gives a wrongly queued report the chance to show: heard would then hold {true,
    // false, false} when its size reaches 3, and the comparison below would fail.
    core::RunLoop::main().drainMain();
    source->setReachable(true);
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(reachability.isReachable());
}

TEST_F(ReachabilityTest, StoppedListenersAndReleasedInstancesHearNothing) {
    auto source = std::make_shared<ManualReachabilitySource>(false);
    int calls = 0;
    {
        Reachability reachability(source);
        auto id = reachability.startListening([&](bool) { ++calls; });
        // The first call is still queued at this point; stopping must cancel it as well as later
        // changes.
        reachability.stopListening(id);
        core::RunLoop::main().drainMain();
        EXPECT_EQ(calls, 0);
        reachability.startListening([&](bool) { ++calls; });
        // Leaves calls queued for the second listener as the block ends and destroys the instance.
        source->setReachable(true);
    }
    // The instance is gone before its queued reports run.
    core::RunLoop::main().drainMain();
    EXPECT_EQ(calls, 0);
    // The source outlives the instance that listened to it, so a change now must not reach the
    // destroyed object.
    source->setReachable(false);
    core::RunLoop::main().drainMain();
    EXPECT_EQ(calls, 0);
}

TEST_F(ReachabilityTest, SharedInstanceCanBeReplaced) {
    auto previous = Reachability::shared();
    ASSERT_NE(previous, nullptr);
    auto replacement = std::make_shared<Reachability>(std::make_shared<ManualReachabilitySource>(false));
    Reachability::setShared(replacement);
    EXPECT_EQ(Reachability::shared(), replacement);
    Reachability::setShared(nullptr);
    EXPECT_EQ(Reachability::shared(), nullptr);
    // The shared instance belongs to the whole process, so later tests need the earlier one back.
    Reachability::setShared(previous);
}

} // namespace
