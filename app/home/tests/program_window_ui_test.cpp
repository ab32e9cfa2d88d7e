#include "support/PrivateSessionBus.h"
#include "support/ProgramRun.h"
#include "support/ProgramWindow.h"
#include "support/StandInPortal.h"
#include "support/Xvfb.h"

#include <testkit/Patience.h>
#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <gfx/ImageRenderer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using hometest::runProgram;
using namespace std::chrono_literals;

// Each test gets a private X server; without one it is skipped (a failure on CI).
class CorvaneWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        xvfb = Xvfb::start(why);
        if (!xvfb) {
            const char* ci = std::getenv("CI");
            if (ci && std::strcmp(ci, "true") == 0)
                FAIL() << "no display for the window test: " << why;
            GTEST_SKIP() << "no display for the window test: " << why;
        }
    }

    // A new home in `folder`, past the guide of the first launch (one headless run), and what a run of the
    // program in its window there needs.
    std::map<std::string, std::string> windowedHome(const testkit::TemporaryFolder& folder) {
        std::map<std::string, std::string> environment{{"CORVANE_HOME", (folder / "home").string()},
                                                       {"CORVANE_PHOTOS", (folder / "photos").string()}};
        auto firstRun =
            runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", (folder / "guide.png").string()},
                       environment, {}, folder.path());
        EXPECT_EQ(firstRun.exitCode, 0) << firstRun.errors;
        environment["DISPLAY"] = xvfb->display();
        environment["SDL_VIDEODRIVER"] = "x11";
        environment["DBUS_SESSION_BUS_ADDRESS"] = noBus(folder);
        // SDL's X11 back end leaves a D-Bus thread's allocations that the leak checker would report.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment["ASAN_OPTIONS"] =
            std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        return environment;
    }

    // A session bus address where nothing listens: the program never reaches the user's own bus, whose
    // desktop could be dark.
    static std::string noBus(const testkit::TemporaryFolder& folder) {
        return "unix:path=" + (folder / "no-bus").string();
    }

    std::unique_ptr<Xvfb> xvfb;
};

std::shared_ptr<gfx::Image> decode(const std::filesystem::path& file) {
    auto decoded = gfx::ImageDecoder::decodeFile(file);
    return decoded ? *decoded : nullptr;
}

// The program in its SDL window on a private X server shows the first screen as the headless form
// renders it.
TEST_F(CorvaneWindow, TheWindowShowsWhatTheHeadlessFormRenders) {
    testkit::TemporaryFolder folder;
    std::map<std::string, std::string> environment{{"CORVANE_HOME", (folder / "home").string()},
                                                   {"CORVANE_PHOTOS", (folder / "photos").string()}};
    // The first launch shows the guide; the home screen is compared, as later launches show it.
    auto firstRun =
        runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", (folder / "guide.png").string()},
                   environment, {}, folder.path());
    ASSERT_EQ(firstRun.exitCode, 0) << firstRun.errors;
    auto headlessFile = folder / "headless.png";
    auto headlessRun = runProgram({CORVANE_PROGRAM, "--headless", "--screenshot", headlessFile.string()},
                                  environment, {}, folder.path());
    ASSERT_EQ(headlessRun.exitCode, 0) << headlessRun.errors;

    // A later launch in the same home, in the window.
    environment["DISPLAY"] = xvfb->display();
    environment["SDL_VIDEODRIVER"] = "x11";
    environment["DBUS_SESSION_BUS_ADDRESS"] = noBus(folder);
    // Under the address sanitizer, SDL's X11 back end leaves a D-Bus thread's allocations that the leak
    // checker reports at exit; the program's own leaks are checked by the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] =
        std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    auto windowFile = folder / "window.png";
    auto windowRun = runProgram({CORVANE_PROGRAM, "--screenshot", windowFile.string()}, environment,
                                {"WAYLAND_DISPLAY"}, folder.path());
    ASSERT_EQ(windowRun.exitCode, 0) << windowRun.errors;

    auto headless = decode(headlessFile);
    auto window = decode(windowFile);
    ASSERT_TRUE(headless);
    ASSERT_TRUE(window);
    double headlessScale = headless->pixelWidth() / 390.0;
    double windowScale = window->pixelWidth() / 390.0;
    ASSERT_NEAR(window->pixelHeight() / windowScale, 844, 1);

    // Compared on a grid of points away from edges; text is rasterised at another scale, so a few
    // samples on glyph edges may differ.
    int samples = 0;
    int close = 0;
    for (double y = 6; y < 840; y += 14) {
        for (double x = 6; x < 386; x += 14) {
            auto a = testkit::pixelAt(*headless, x * headlessScale, y * headlessScale);
            auto b = testkit::pixelAt(*window, x * windowScale, y * windowScale);
            ++samples;
            if (testkit::near(a, b, 24))
                ++close;
        }
    }
    EXPECT_GE(close, samples * 95 / 100) << close << " of " << samples << " samples match";
}

// The mean brightness of a picture (0 black, 1 white), over a grid of points.
double brightness(const gfx::Image& image) {
    double sum = 0;
    int samples = 0;
    for (int y = 4; y < image.pixelHeight(); y += 24)
        for (int x = 4; x < image.pixelWidth(); x += 24) {
            const auto pixel = testkit::pixelAt(image, x, y);
            sum += (pixel.r + pixel.g + pixel.b) / (3 * 255.0);
            ++samples;
        }
    return samples ? sum / samples : 0;
}

// With the appearance left to the system (as a new home has it), the window takes the desktop's colour
// scheme from its portal on the session bus: dark only for a dark desktop.
TEST_F(CorvaneWindow, TheSystemAppearanceIsTheDesktopsColourScheme) {
    testkit::TemporaryFolder folder;
    auto environment = windowedHome(folder);
    std::string why;
    auto bus = PrivateSessionBus::start(why);
    ASSERT_TRUE(bus) << why;
    struct Case {
        const char* name;
        std::optional<std::uint32_t> colorScheme;
        bool dark;
    };
    const Case cases[] = {
        {"dark", 1, true},
        {"light", 2, false},
        {"no preference", 0, false},
        {"no portal", std::nullopt, false},
    };
    std::optional<double> light;
    std::optional<double> dark;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StandInPortal> portal;
        if (c.colorScheme) {
            portal = StandInPortal::start(bus->address(), {c.colorScheme}, why);
            ASSERT_TRUE(portal) << why;
        }
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
        const auto shot = folder / (std::string(c.name) + ".png");
        auto run = runProgram({CORVANE_PROGRAM, "--screenshot", shot.string()}, environment,
                              {"WAYLAND_DISPLAY"}, folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        auto picture = decode(shot);
        ASSERT_TRUE(picture);
        const double seen = brightness(*picture);
        if (portal) {
            EXPECT_EQ(portal->reads(), 1) << "the program asked the portal";
        }
        auto& kept = c.dark ? dark : light;
        if (!kept)
            kept = seen;
        // Every light run looks alike.
        EXPECT_NEAR(seen, *kept, 0.02);
    }
    ASSERT_TRUE(light && dark);
    EXPECT_GT(*light, 0.6);
    EXPECT_LT(*dark, 0.3);
}

// The program started in its window, ended (killed) when this goes should it still run.
class WindowedProgram {
public:
    WindowedProgram(const std::map<std::string, std::string>& environment, std::filesystem::path scratch)
        : m_scratch(std::move(scratch)),
          m_pid(hometest::startProgram({CORVANE_PROGRAM}, environment, {"WAYLAND_DISPLAY"}, m_scratch)) {}
    ~WindowedProgram() {
        if (m_pid <= 0 || m_status)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    WindowedProgram(const WindowedProgram&) = delete;
    WindowedProgram& operator=(const WindowedProgram&) = delete;

    bool started() const { return m_pid > 0; }
    // What the program has logged so far (its log goes to the standard error).
    std::string log() const {
        std::ifstream in(m_scratch / "program.err");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The last lines of the log, for a failure's message.
    std::string logEnd() const {
        const std::string all = log();
        constexpr std::size_t kShown = 3000;
        return all.size() > kShown ? all.substr(all.size() - kShown) : all;
    }
    // Waits up to `timeout` for `line` to appear in the log.
    bool waitForLog(std::string_view line, std::chrono::duration<double> timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (log().find(line) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || ended())
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // Waits up to `timeout` for the process to end; its wait status, or none while it still runs.
    std::optional<int> waitForEnd(std::chrono::duration<double> timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return m_status;
    }

private:
    bool ended() const {
        int status = 0;
        if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return m_status.has_value();
    }

    std::filesystem::path m_scratch;
    pid_t m_pid;
    mutable std::optional<int> m_status;
};

// `program`'s window on `display` once it shows the home screen; none, with the failure added, when
// either does not come.
std::optional<hometest::ProgramWindow> homeWindow(const WindowedProgram& program,
                                                  const std::string& display) {
    if (!program.started()) {
        ADD_FAILURE() << "the program did not start";
        return std::nullopt;
    }
    auto window = hometest::ProgramWindow::find(display, "Corvane", 30s);
    if (!window || !program.waitForLog("\"MainPage\"", 60s)) {
        ADD_FAILURE() << (window ? "no home screen" : "no window") << "; the log's end:\n"
                      << program.logEnd();
        return std::nullopt;
    }
    return window;
}

// Taps `at` until `line` appears in the log (a tap may come before the screen takes touches), every 3 s
// within the shared patience.
bool tapUntilLogged(hometest::ProgramWindow& window, gfx::Point at, const WindowedProgram& program,
                    std::string_view line) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(testkit::kPatienceSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        window.tap(at.x, at.y);
        if (program.waitForLog(line, 3s))
            return true;
    }
    return false;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// How many times its own CPU time a busy thread takes on this machine just now, over 100 ms of CPU: 1 when
// a core is free for it, more when other processes share the cores (and slow a program's ending alike).
double contention() {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    volatile unsigned sink = 0;
    while (threadCpuSeconds() - cpuStart < 0.1)
        sink = sink + 1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 0.1;
}

// Closing the window while the automatic cut-out runs ends the program at once and cleanly: the run is
// abandoned (the networks cannot be stopped inside a layer, and nothing is being saved).
TEST_F(CorvaneWindow, ClosingTheWindowWhileACutoutRunsEndsTheProgramAtOnce) {
    testkit::TemporaryFolder folder;
    const auto environment = windowedHome(folder);
    // The library's one photo: a dark figure on a light ground.
    std::filesystem::create_directories(folder / "photos");
    auto photo = gfx::ImageRenderer({600, 800}, 1, true).image([](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb(0.85, 0.9, 0.95));
        context.fillRect({0, 0, 600, 800});
        context.setFillColor(gfx::Color::rgb(0.3, 0.2, 0.15));
        context.fillEllipse({220, 120, 160, 180});
        context.fillRect({170, 300, 260, 500});
    });
    ASSERT_TRUE(photo);
    auto png = gfx::ImageEncoder::png(*photo);
    ASSERT_TRUE(png);
    std::ofstream(folder / "photos" / "figure.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));

    WindowedProgram program(environment, folder.path());
    auto window = homeWindow(program, xvfb->display());
    ASSERT_TRUE(window);
    // The create button, then the photo: after the camera cell and the four samples, the sixth cell.
    ASSERT_TRUE(tapUntilLogged(*window, {195, 110}, program, "\"SelectPage\"")) << program.logEnd();
    ASSERT_TRUE(tapUntilLogged(*window, {147, 197}, program, "\"CutoutPage\"")) << program.logEnd();
    // The screen asked for its mask as it opened; the request runs once the models are loaded, which the
    // program started right after its first frame. Closed while it runs (or, should the load take
    // longer than this, while the request waits for it).
    program.waitForLog("init done!", 60s);

    // At once: within a second where a core is free for each of its threads, and within 0.4 s for each
    // time other processes slow a busy thread here (measured once the program has gone, so that its own
    // threads do not count). Its ending takes 0.04-0.2 s for each; waiting for the mask run takes 0.5-1 s
    // for each, or 1.2 s and more on an idle machine.
    window->requestClose();
    const auto closed = std::chrono::steady_clock::now();
    const auto status = program.waitForEnd(std::chrono::duration<double>(testkit::kPatienceSeconds));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    const double slowdown = std::max(1.0, contention());
    std::printf("ended %.2f s after the close; a busy thread is slowed %.2f times here\n", took, slowdown);
    ASSERT_TRUE(status) << "still running " << testkit::kPatienceSeconds << " s after the close";
    EXPECT_LE(took, std::max(1.0, 0.4 * slowdown))
        << "ended " << took << " s after the close; a busy thread is slowed " << slowdown << " times here";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "; the log's end:\n"
                                    << program.logEnd();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// The privacy policy row hands the policy's address to the desktop, whose xdg-open takes it to the
// browser; the page then says so.
TEST_F(CorvaneWindow, ThePrivacyPolicyGoesToTheDesktopsBrowser) {
    testkit::TemporaryFolder folder;
    auto environment = windowedHome(folder);
    // The desktop's xdg-open, which writes down what it was given.
    const auto opened = folder / "opened.txt";
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string() << "'\n";
    std::filesystem::permissions(folder / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    environment["PATH"] = (folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
    WindowedProgram program(environment, folder.path());
    auto window = homeWindow(program, xvfb->display());
    ASSERT_TRUE(window);
    // The gear, then the privacy policy row.
    ASSERT_TRUE(tapUntilLogged(*window, {359, 22}, program, "\"SettingPage\"")) << program.logEnd();
    const auto openedText = [&] {
        std::ifstream in(opened);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto patience =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(testkit::kPatienceSeconds);
    while (openedText().empty() && std::chrono::steady_clock::now() < patience) {
        window->tap(195, 343);
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (openedText().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(openedText().find("website/tembrel/corvane_policy_ios_v1.html?version="), std::string::npos)
        << openedText() << program.logEnd();
    EXPECT_EQ(program.log().find("not opened"), std::string::npos) << program.logEnd();
}

} // namespace
