// The Corvane program: starts the app in a desktop window (the mouse is one finger), or without a display
// for screenshots and timing.
//
//   Corvane                                   the app in its SDL window
//   Corvane --screenshot FILE                 the window's first settled frame as a PNG, then exit
//   Corvane --headless --screenshot FILE      the same first screen rendered without a display
//   Corvane --headless --first-frame-time     prints the milliseconds from process start to the first
//                                             rendered frame, then exits
#include <ai/Interfaces.h>
#include <aiservices/Routes.h>
#include <avatar/Interfaces.h>
#include <cutout/Interfaces.h>
#include <cutout/SegmentationLog.h>
#include <editor/Interfaces.h>
#include <foundation/AppDelegate.h>
#include <foundation/Interfaces.h>
#include <help/Interfaces.h>
#include <home/Interfaces.h>
#include <home/Startup.h>
#include <panels/Interfaces.h>
#include <photos/Interfaces.h>
#include <text/Interfaces.h>

#include <host/DesktopAppearance.h>
#include <host/HeadlessHost.h>
#include <host/SdlHost.h>

#include <services/DesktopURLOpener.h>

#include <ui/Application.h>

#include <core/DispatchQueue.h>
#include <core/Logger.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker's exceptions: the text stack's process-lifetime caches (as the graphics library lists
// them; this definition replaces that one) and the D-Bus connection SDL's X11 back end keeps.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libdbus-1.so\n";
}
#endif

namespace {

// Seconds of clock time after launch by which the first screen has settled: the stored lists arrive
// within a main-queue turn, the first layout and appearance calls within the next.
constexpr double kSettleSeconds = 1.0;
// How often, and how many times, the window shot looks for a frame presented after the settle time.
constexpr double kFramePollSeconds = 0.05;
constexpr int kFramePollChecks = 100;

struct Options {
    bool headless{false};
    std::optional<std::filesystem::path> screenshot;
    bool firstFrameTime{false};
};

void usage() {
    std::fprintf(stderr, "usage: Corvane [--headless] [--screenshot FILE] [--first-frame-time]\n");
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--screenshot" && i + 1 < argc) {
            options.screenshot = std::filesystem::path(argv[++i]);
        } else if (argument == "--first-frame-time") {
            options.firstFrameTime = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.firstFrameTime && !options.headless)
        return std::nullopt;
    return options;
}

// Seconds since boot on the clock the kernel stamps processes with.
double bootClockNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// When the kernel started this process (in ticks of 1/_SC_CLK_TCK seconds, field 22 of
// /proc/self/stat); nothing when it cannot be read.
std::optional<double> processStartSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name may hold spaces: count fields from the closing parenthesis.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22)
            return std::stod(field) / double(sysconf(_SC_CLK_TCK));
    }
    return std::nullopt;
}

// Static storage is initialised before main runs: the fallback when the kernel's stamp is unreadable.
const double kStaticStart = bootClockNow();

double millisecondsSinceProcessStart() {
    double start = processStartSeconds().value_or(kStaticStart);
    return (bootClockNow() - start) * 1000;
}

// Everything the app registers before it launches. A run that only takes a shot or a time and exits
// (`interactive` false) starts no background model load: it would still be reading when the process ends.
std::shared_ptr<foundation::AppDelegate> launchApp(const std::shared_ptr<ui::Window>& window,
                                                   bool interactive) {
    // Before any segmentation thread exists: the engine's messages belong in the log, not on standard
    // output.
    cutout::SegmentationLog::install();
    foundation::registerInterfaces();
    cutout::registerInterfaces();
    panels::registerInterfaces();
    help::registerInterfaces();
    photos::registerInterfaces();
    photos::registerRoutes();
    text::registerInterfaces();
    ai::registerInterfaces();
    avatar::registerInterfaces();
    editor::registerInterfaces();
    aiservices::registerRoutes();
    home::registerInterfaces();
    home::registerStartup();
    foundation::AppDelegate::Launch launch = home::launch();
    if (!interactive)
        launch.afterFirstFrame = nullptr;
    // The addresses a user opens (the policy pages, a page's links) go to the desktop's browser; a run that
    // only takes a shot opens nothing.
    if (interactive)
        services::DesktopURLOpener::install();
    auto delegate = std::make_shared<foundation::AppDelegate>(std::move(launch), window);
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().finishLaunching();
    ui::Application::shared().becomeActive();
    return delegate;
}

bool writePng(const gfx::Image& image, const std::filesystem::path& file) {
    auto bytes = gfx::ImageEncoder::png(image);
    if (!bytes)
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    return bool(out);
}

int runHeadless(const Options& options) {
    host::HeadlessHost host;
    auto delegate = launchApp(host.windowPointer(), false);
    if (options.firstFrameTime) {
        host.runTurns(2);
        host.snapshot();
        std::printf("first-frame-ms %.3f\n", millisecondsSinceProcessStart());
        return 0;
    }
    host.runTurns(2);
    host.advance(kSettleSeconds);
    if (options.screenshot) {
        if (!host.snapshot(*options.screenshot)) {
            std::fprintf(stderr, "Corvane: cannot write %s\n", options.screenshot->c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "Corvane: --headless needs --screenshot FILE or --first-frame-time\n");
    return 2;
}

// A desktop session names its display; without one SDL would fall back to an off-screen driver and show
// nothing. An explicit SDL video driver is taken as given.
bool hasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void explainHeadless(const std::string& why) {
    std::fprintf(stderr,
                 "Corvane: cannot open a window (%s). Without a display, render the first screen with:\n"
                 "  Corvane --headless --screenshot home.png\n",
                 why.c_str());
}

int runWindow(const Options& options) {
    if (!hasDisplay()) {
        explainHeadless("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return 1;
    }
    host::SdlHost::Options hostOptions;
    hostOptions.keepPresentedPixels = options.screenshot.has_value();
    host::SdlHost host(hostOptions);
    if (!host.isOpen()) {
        explainHeadless(host.error());
        return 1;
    }
    // The "System" appearance is the desktop's: asked for without waiting, and followed while it changes.
    host::DesktopAppearance appearance({host::DesktopAppearance::sessionBusAddress()},
                                       [window = host.windowPointer()](gfx::UserInterfaceStyle style) {
                                           window->setSystemUserInterfaceStyle(style);
                                       });
    auto delegate = launchApp(host.windowPointer(), !options.screenshot);
    int status = 0;
    // The shot is the first frame presented after the settle time: on a slow machine (or under a
    // sanitizer) the frame on screen at that moment can still be the one drawn before the first layout.
    // A screen that draws nothing more is shot as it is after a while.
    std::function<void(int, int)> shootNextFrame = [&](int framesBefore, int checksLeft) {
        if (host.framesPresented() == framesBefore && checksLeft > 0) {
            core::DispatchQueue::main().asyncAfter(kFramePollSeconds, [&, framesBefore, checksLeft] {
                shootNextFrame(framesBefore, checksLeft - 1);
            });
            return;
        }
        const auto& pixels = host.presentedPixels();
        if (!pixels || !writePng(*pixels, *options.screenshot)) {
            std::fprintf(stderr, "Corvane: cannot write %s\n", options.screenshot->c_str());
            status = 1;
        }
        host.stop();
    };
    if (options.screenshot) {
        core::DispatchQueue::main().asyncAfter(
            kSettleSeconds, [&] { shootNextFrame(host.framesPresented(), kFramePollChecks); });
    }
    host.run();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parse(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    return options->headless ? runHeadless(*options) : runWindow(*options);
}
