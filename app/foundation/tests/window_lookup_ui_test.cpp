/*
 * Checks both window lookups against a headless host. The second test grows one chain of
 * controllers in that host's window, so each expectation depends on the steps before it, and the
 * host runs its turns after every change, before the lookup is asked again.
 */
#include <foundation/WindowLookup.h>

#include <host/HeadlessHost.h>

#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <gtest/gtest.h>

namespace foundation {

TEST(WindowLookup, KeyWindowIsTheHostsWindow) {
    host::HeadlessHost host({390, 844}, 2);
    EXPECT_EQ(keyWindow(), host.windowPointer());
}

TEST(WindowLookup, TopViewControllerFollowsNavigationAndPresentation) {
    host::HeadlessHost host({390, 844}, 2);
    EXPECT_EQ(topViewController(nullptr), nullptr);

    auto plain = ui::make<ui::ViewController>();
    // This controller is never put in a window: with nothing inside or over it, it is its own top.
    EXPECT_EQ(topViewController(plain.get()), plain.get());

    auto home = ui::make<ui::ViewController>();
    auto navigation = ui::make<ui::NavigationController>(home);
    host.window().setRootViewController(navigation);
    host.runTurns();
    EXPECT_EQ(topViewController(navigation.get()), home.get());

    auto detail = ui::make<ui::ViewController>();
    navigation->pushViewController(detail, false);
    host.runTurns();
    EXPECT_EQ(topViewController(navigation.get()), detail.get());

    // A screen presented from the top one, and another presented from that.
    auto sheet = ui::make<ui::ViewController>();
    detail->present(sheet, false);
    host.runTurns();
    auto alert = ui::make<ui::ViewController>();
    sheet->present(alert, false);
    host.runTurns();
    EXPECT_EQ(topViewController(host.window().rootViewController().get()), alert.get());
    // Starting midway, at the sheet, must reach the same end as starting at the root: navigation,
    // detail, sheet, alert.
    EXPECT_EQ(topViewController(sheet.get()), alert.get());
}

} // namespace foundation
