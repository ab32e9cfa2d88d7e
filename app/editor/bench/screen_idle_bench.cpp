// What a screen costs the main thread while the user looks at it: the cutout screen and the editor in a
// real SDL window on a private X server, the run loop running on the real clock as in the app. Each
// iteration runs the loop for `kRunSeconds` and reads the main thread's CPU time and its voluntary
// context switches (each one a sleep in the run loop's wait that something ended: a wake-up).
// Counters: `core_percent` (CPU time over the run, in % of one core), `wakeups_per_s`, `frames_per_s`
// (frames the host presented), and what the last frame did (`last_pixels` composited, `last_drawn` layers
// drawn, `last_walked` layers whose place was worked out again). Cases: the cutout screen with the breathing
// dot over "Precise" and without it, once its on-device cutout has finished; the editor with the dot over
// the layer list and left alone with a photo open.
#include "support/Xvfb.h"

#include <cutout/AICutout.h>
#include <cutout/CutoutController.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/CutoutViews.h>
#include <cutout/Interfaces.h>
#include <editor/EditCanvas.h>
#include <editor/EditViewController.h>
#include <editor/EditorRoutes.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/LayerOrder.h>
#include <editor/StickerRenderModel.h>
#include <panels/Interfaces.h>

#include <foundation/BaseController.h>
#include <foundation/EventAnalytics.h>
#include <foundation/Interfaces.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <host/SdlHost.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/CollectionView.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kRunSeconds = 5;
constexpr double kSettleSeconds = 4;

struct ThreadUse {
    double cpuSeconds{0};
    long wakeups{0};

    static ThreadUse now() {
        ThreadUse use;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        use.cpuSeconds = double(cpu.tv_sec) + double(cpu.tv_nsec) / 1e9;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        use.wakeups = usage.ru_nvcsw;
        return use;
    }
};

double wallSeconds() {
    timespec wall{};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    return double(wall.tv_sec) + double(wall.tv_nsec) / 1e9;
}

// Runs the main run loop on the real clock for `seconds`.
void runLoopFor(double seconds) {
    auto& loop = core::RunLoop::main();
    loop.schedule(loop.now() + seconds, [&loop] { loop.stop(); });
    loop.run();
}

std::shared_ptr<gfx::Image> photo(gfx::Size size) {
    return gfx::ImageRenderer(size, 1, true).image([&](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb(0.8, 0.3, 0.2));
        context.fillRect({0, 0, size.width / 2, size.height});
        context.setFillColor(gfx::Color::rgb(0.2, 0.4, 0.8));
        context.fillRect({size.width / 2, 0, size.width / 2, size.height});
    });
}

// The program's process-wide setting: a private home and X server, the screens' interfaces.
class Stage {
public:
    static Stage& shared() {
        static Stage stage;
        return stage;
    }
    bool ready() const { return m_xvfb != nullptr; }
    const std::string& why() const { return m_why; }
    core::UserDefaults& defaults() { return core::UserDefaults::standard(); }

private:
    Stage() {
        std::string pattern = (std::filesystem::temp_directory_path() / "screen-idle-bench-XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data()))
            m_home = made;
        setenv("CORVANE_HOME", m_home.c_str(), 1);
        m_xvfb = Xvfb::start(m_why);
        if (!m_xvfb)
            return;
        setenv("DISPLAY", m_xvfb->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        foundation::registerInterfaces();
        cutout::registerInterfaces();
        panels::registerInterfaces();
        editor::registerInterfaces();
        editor::setEditorScale(3);
        services::Ads::setShared(std::make_shared<services::RecordingAds>());
        m_eventDefaults = std::make_unique<core::UserDefaults>(m_home / "EventDefaults.json");
        foundation::EventAnalytics::setUserDefaults(m_eventDefaults.get());
        auto& defaults = core::UserDefaults::standard();
        defaults.setBool("kHasShowResolution", true);
        // A user who has seen the cutout screen's first tips.
        for (const char* key :
             {cutout::CutoutController::kHasShowCutoutGuide1, cutout::CutoutController::kHasShowCutoutGuide2,
              cutout::CutoutController::kHasShowCutoutGuide3})
            defaults.setBool(key, true);
    }
    ~Stage() {
        foundation::EventAnalytics::setUserDefaults(nullptr);
        services::Ads::setShared(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    std::filesystem::path m_home;
    std::string m_why;
    std::unique_ptr<Xvfb> m_xvfb;
    std::unique_ptr<core::UserDefaults> m_eventDefaults;
};

// Shows a screen in an SDL window, lets it settle, then measures the run loop left alone.
void measure(benchmark::State& state, const std::function<std::shared_ptr<void>(host::SdlHost&)>& show) {
    auto& stage = Stage::shared();
    if (!stage.ready()) {
        state.SkipWithError(("no display: " + stage.why()).c_str());
        return;
    }
    host::SdlHost::Options options;
    options.scale = 3;
    host::SdlHost sdl(options);
    if (!sdl.isOpen()) {
        state.SkipWithError(sdl.error().c_str());
        return;
    }
    auto shown = show(sdl);
    runLoopFor(kSettleSeconds);
    double cpu = 0, wall = 0;
    long wakeups = 0;
    int frames = 0;
    for (auto _ : state) {
        const int framesBefore = sdl.framesPresented();
        const ThreadUse before = ThreadUse::now();
        const double start = wallSeconds();
        runLoopFor(kRunSeconds);
        const double elapsed = wallSeconds() - start;
        const ThreadUse after = ThreadUse::now();
        state.SetIterationTime(elapsed);
        cpu += after.cpuSeconds - before.cpuSeconds;
        wakeups += after.wakeups - before.wakeups;
        wall += elapsed;
        frames += sdl.framesPresented() - framesBefore;
    }
    state.counters["core_percent"] = 100 * cpu / wall;
    state.counters["wakeups_per_s"] = double(wakeups) / wall;
    state.counters["frames_per_s"] = double(frames) / wall;
    // What the last frame did: pixels composited again, layers drawn and layers worked out again.
    const auto& last = sdl.window().lastRenderStats();
    state.counters["last_pixels"] = frames > 0 ? last.compositedPixels : 0;
    state.counters["last_drawn"] = frames > 0 ? last.layersDrawn : 0;
    state.counters["last_walked"] = frames > 0 ? last.layersWalked : 0;
    sdl.window().setRootViewController(nullptr);
    shown.reset();
    core::RunLoop::main().drainMain();
}

std::shared_ptr<void> showCutout(host::SdlHost& sdl, bool dot) {
    auto& defaults = Stage::shared().defaults();
    defaults.setBool(cutout::CutoutMenuView::kHasShowPreciseAnimation, !dot);
    auto presenter = ui::make<foundation::BaseController>();
    sdl.window().setRootViewController(presenter);
    auto screen = cutout::CutoutController::present(
        *presenter, cutout::CutoutStyleModel(photo({600, 800})),
        [](cutout::CutoutController&, const cutout::CutoutStyleModel&) {}, defaults);
    // As the first tips leave it: the dot over "Precise" until that tool is first chosen.
    // The screen starts the on-device cutout as it opens, its loading veil playing over the photo until
    // the mask comes (seconds on a loaded machine): that is not the screen left alone.
    core::RunLoop::main().runUntil([&] { return !screen->aiCutout().aiLoadingView(); }, 120);
    auto& strip = screen->views().mainMenuView();
    strip.setShouldShowPreciseAnimation(dot);
    strip.collectionView().reloadData();
    return std::make_shared<
        std::pair<std::shared_ptr<ui::ViewController>, std::shared_ptr<ui::ViewController>>>(presenter,
                                                                                             screen);
}

std::shared_ptr<void> showEditor(host::SdlHost& sdl, bool dot) {
    auto& defaults = Stage::shared().defaults();
    defaults.setBool("hasShowLayerGuide", !dot);
    defaults.setBool("hasShowSortHelp", true);
    editor::EditorRoutes::reset();
    auto screen = ui::make<editor::EditViewController>();
    screen->defaultData = cutout::CutoutStyleModel(photo({300, 300}));
    sdl.window().setRootViewController(screen);
    core::RunLoop::main().runUntil([&] { return !screen->history().records().empty(); }, 20);
    // A second layer: the layer list shows, and the dot over it until the list is first used.
    editor::EditModel document = screen->editModel();
    auto sticker =
        std::make_shared<editor::StickerRenderModel>(editor::StickerImageModel{"s", photo({120, 120}), {}});
    sticker->transform = gfx::AffineTransform::translation(60, 0);
    document.renderData.push_back(sticker);
    document.shouldScaleToFit = false;
    screen->editModel() = document;
    screen->canvas().reloadCanvas(document);
    screen->record(editor::EditRecordType::init);
    return screen;
}

void BM_CutoutScreenWithDot(benchmark::State& state) {
    measure(state, [](host::SdlHost& sdl) { return showCutout(sdl, true); });
}
void BM_CutoutScreenWithoutDot(benchmark::State& state) {
    measure(state, [](host::SdlHost& sdl) { return showCutout(sdl, false); });
}
void BM_EditorWithDot(benchmark::State& state) {
    measure(state, [](host::SdlHost& sdl) { return showEditor(sdl, true); });
}
void BM_EditorIdle(benchmark::State& state) {
    measure(state, [](host::SdlHost& sdl) { return showEditor(sdl, false); });
}

BENCHMARK(BM_CutoutScreenWithDot)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CutoutScreenWithoutDot)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EditorWithDot)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EditorIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
