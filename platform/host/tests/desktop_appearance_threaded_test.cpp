// The desktop's colour scheme through its portal, on a session bus of the test's own with a stand-in portal
// (never the user's bus): the first answer, each change, and every way of having no answer.
#include "support/PrivateSessionBus.h"
#include "support/StandInPortal.h"

#include <host/DesktopAppearance.h>

#include <ui/Window.h>

#include <core/DispatchQueue.h>
#include <core/RunLoop.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// GLib's D-Bus client and its allocator hand memory between their own threads through GLib's futex-based
// locks: the libraries are not instrumented, so ThreadSanitizer sees the hand-over's memory accesses but
// not the locks. What crosses into our code goes through the main queue, which stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libgobject-2.0.so\n";
}
#endif

namespace {

using gfx::UserInterfaceStyle;
using host::DesktopAppearance;

// A tick on the main queue at a steady interval: the longest gap between two is how long the main thread
// was held.
struct MainTicks : std::enable_shared_from_this<MainTicks> {
    void every(double seconds) {
        core::DispatchQueue::main().asyncAfter(seconds, [seconds, self = shared_from_this()] {
            const auto now = std::chrono::steady_clock::now();
            self->longestGap =
                std::max(self->longestGap, std::chrono::duration<double>(now - self->last).count());
            self->last = now;
            if (self->on)
                self->every(seconds);
        });
    }

    std::chrono::steady_clock::time_point last{std::chrono::steady_clock::now()};
    double longestGap{0};
    bool on{true};
};

// Without dbus-daemon the tests are skipped, except under CI=true, where they fail.
class DesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bus = PrivateSessionBus::start(why);
        if (bus)
            return;
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no session bus for the test: " << why;
        GTEST_SKIP() << "no session bus for the test: " << why;
    }

    std::unique_ptr<StandInPortal> portal(StandInPortal::Setup setup) {
        std::string why;
        auto started = StandInPortal::start(bus->address(), setup, why);
        EXPECT_TRUE(started) << why;
        return started;
    }

    // Follows `address` until `count` styles were reported (or a hang is called one); what was reported.
    static std::vector<UserInterfaceStyle> reports(const std::string& address, std::size_t count,
                                                   const std::function<void()>& meanwhile = {}) {
        std::vector<UserInterfaceStyle> seen;
        DesktopAppearance appearance({address}, [&](UserInterfaceStyle style) { seen.push_back(style); });
        if (meanwhile) {
            EXPECT_TRUE(
                core::RunLoop::main().runUntil([&] { return !seen.empty(); }, testkit::kPatienceSeconds));
            meanwhile();
        }
        EXPECT_TRUE(
            core::RunLoop::main().runUntil([&] { return seen.size() >= count; }, testkit::kPatienceSeconds));
        return seen;
    }

    std::unique_ptr<PrivateSessionBus> bus;
};

TEST_F(DesktopAppearanceTest, TheFirstAnswerIsDarkOnlyForADarkDesktop) {
    struct Case {
        const char* name;
        std::optional<StandInPortal::Setup> portal;
        UserInterfaceStyle style;
    };
    const Case cases[] = {
        {"dark", StandInPortal::Setup{1}, UserInterfaceStyle::Dark},
        {"light", StandInPortal::Setup{2}, UserInterfaceStyle::Light},
        {"no preference", StandInPortal::Setup{0}, UserInterfaceStyle::Light},
        {"a value of a later version", StandInPortal::Setup{7}, UserInterfaceStyle::Light},
        {"an older portal, dark", StandInPortal::Setup{1, false}, UserInterfaceStyle::Dark},
        {"a portal without the setting", StandInPortal::Setup{std::nullopt}, UserInterfaceStyle::Light},
        {"no portal on the bus", std::nullopt, UserInterfaceStyle::Light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stand = c.portal ? portal(*c.portal) : nullptr;
        if (c.portal && !stand)
            continue;
        EXPECT_EQ(reports(bus->address(), 1), std::vector<UserInterfaceStyle>{c.style});
        if (stand) {
            EXPECT_EQ(stand->reads(), 1) << "one read, of the one setting";
        }
    }
}

TEST_F(DesktopAppearanceTest, ChangesOfTheColourSchemeAreFollowedAndOtherSettingsIgnored) {
    auto stand = portal({1});
    ASSERT_TRUE(stand);
    const auto seen = reports(bus->address(), 4, [&] {
        stand->setColorScheme(2);
        // Signals arrive in order: had these two counted, a dark answer would show third.
        stand->announce("org.freedesktop.appearance", "accent-color", 1);
        stand->announce("org.gnome.desktop.interface", "color-scheme", 1);
        stand->setColorScheme(0);
        stand->setColorScheme(1);
    });
    using enum UserInterfaceStyle;
    EXPECT_EQ(seen, (std::vector<UserInterfaceStyle>{Dark, Light, Light, Dark}));
    EXPECT_EQ(stand->reads(), 1);
}

TEST_F(DesktopAppearanceTest, WithoutABusTheAnswerIsLightAndNothingWaitsForOne) {
    // A socket that takes connections and never says a word: a bus that hangs.
    const auto silentPath = bus->folder() / "silent";
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, silentPath.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(silent, 4), 0);

    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        {"no address", ""},
        {"nothing listens", bus->deadAddress()},
        {"not an address", "no-such-transport:x=1"},
        {"a bus that never answers", "unix:path=" + silentPath.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<UserInterfaceStyle> seen;
        {
            DesktopAppearance appearance({c.address, 0.2},
                                         [&](UserInterfaceStyle style) { seen.push_back(style); });
            EXPECT_TRUE(
                core::RunLoop::main().runUntil([&] { return !seen.empty(); }, testkit::kPatienceSeconds));
        }
        EXPECT_EQ(seen, std::vector<UserInterfaceStyle>{UserInterfaceStyle::Light});
        // Gone at once, still connecting: it ends, and says nothing afterwards.
        {
            DesktopAppearance appearance({c.address},
                                         [&](UserInterfaceStyle style) { seen.push_back(style); });
        }
        core::RunLoop::main().drainMain();
        EXPECT_EQ(seen.size(), 1u);
    }
    close(silent);
}

// A portal slow to start at login answers after the time-out: light stands in until then, its answer
// follows, and the main thread goes on turning meanwhile.
TEST_F(DesktopAppearanceTest, AnAnswerAfterTheTimeOutIsTakenWhenItComesAndNothingWaitsForIt) {
    StandInPortal::Setup late{1};
    late.answerAfterSeconds = 6;
    auto stand = portal(late);
    ASSERT_TRUE(stand);
    auto window = ui::make<ui::Window>();
    std::vector<UserInterfaceStyle> seen;

    auto ticks = std::make_shared<MainTicks>();
    ticks->every(0.1);
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    DesktopAppearance appearance({bus->address()}, [&](UserInterfaceStyle style) {
        seen.push_back(style);
        window->setSystemUserInterfaceStyle(style);
    });
    using enum UserInterfaceStyle;
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return !seen.empty() && seen.back() == Dark; },
                                               testkit::kPatienceSeconds));
    const double answeredAfter = std::chrono::duration<double>(Steady::now() - start).count();
    ticks->on = false;
    // Light stands in from the time-out on (unless a starved worker saw both at once).
    EXPECT_EQ(seen.back(), Dark);
    EXPECT_LE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), seen.size() == 2 ? Light : Dark);
    EXPECT_EQ(window->traitCollection().userInterfaceStyle, Dark);
    EXPECT_GE(answeredAfter, 5.5) << "dark only with the portal's answer";
    EXPECT_LT(ticks->longestGap, 2.0) << "the main thread was held";
    EXPECT_EQ(stand->reads(), 1);
}

// A portal that is not on the bus yet at the read (started late at login) is asked once it comes.
TEST_F(DesktopAppearanceTest, APortalThatComesOntoTheBusLaterIsAskedThen) {
    std::vector<UserInterfaceStyle> seen;
    DesktopAppearance appearance({bus->address(), 0.2},
                                 [&](UserInterfaceStyle style) { seen.push_back(style); });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !seen.empty(); }, testkit::kPatienceSeconds));
    auto stand = portal({1});
    ASSERT_TRUE(stand);
    EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return seen.size() >= 2; }, testkit::kPatienceSeconds));
    using enum UserInterfaceStyle;
    EXPECT_EQ(seen, (std::vector<UserInterfaceStyle>{Light, Dark}));
    EXPECT_EQ(stand->reads(), 1);
}

TEST_F(DesktopAppearanceTest, AWindowLeftToTheSystemTakesTheDesktopsStyle) {
    auto stand = portal({1});
    ASSERT_TRUE(stand);
    auto window = ui::make<ui::Window>();
    auto chosen = ui::make<ui::Window>();
    chosen->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    int reported = 0;
    DesktopAppearance appearance({bus->address()}, [&](UserInterfaceStyle style) {
        window->setSystemUserInterfaceStyle(style);
        chosen->setSystemUserInterfaceStyle(style);
        ++reported;
    });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return reported == 1; }, testkit::kPatienceSeconds));
    EXPECT_EQ(window->traitCollection().userInterfaceStyle, UserInterfaceStyle::Dark);
    EXPECT_EQ(chosen->traitCollection().userInterfaceStyle, UserInterfaceStyle::Light)
        << "its own choice stays";
    stand->setColorScheme(0);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return reported == 2; }, testkit::kPatienceSeconds));
    EXPECT_EQ(window->traitCollection().userInterfaceStyle, UserInterfaceStyle::Light);
}

TEST(DesktopSessionBusTest, TheSessionsAddressComesFromItsVariableOrItsUsersSocket) {
    const char* savedAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> address =
        savedAddress ? std::optional<std::string>(savedAddress) : std::nullopt;
    const std::optional<std::string> runtime =
        savedRuntime ? std::optional<std::string>(savedRuntime) : std::nullopt;
    testkit::TemporaryFolder folder;
    const auto socketPath = folder / "bus";
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, socketPath.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    testkit::TemporaryFolder empty;

    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/given", 1);
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(DesktopAppearance::sessionBusAddress(), "unix:path=/given");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(DesktopAppearance::sessionBusAddress(), "unix:path=" + socketPath.string());
    setenv("XDG_RUNTIME_DIR", empty.path().c_str(), 1);
    EXPECT_EQ(DesktopAppearance::sessionBusAddress(), "") << "no socket, no bus";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DesktopAppearance::sessionBusAddress(), "");
    close(listening);

    if (address)
        setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    if (runtime)
        setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
}

} // namespace
