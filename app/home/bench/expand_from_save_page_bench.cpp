// From the tap on the save page's "Expand background" to the first frame of the AI expand screen, through the
// program's own routes and screens on the headless host (390 × 844 points, scale 3). The page shows a saved
// 2560 × 1920 picture with a transparent border (an export at the default height of 1920); its save has
// finished before the tap, as when the user reads the page first. Frames are presented as the desktop host
// presents them (ui::Window::onDisplay brings the frame buffer up to date); the time ends with the first one
// that shows the expand screen. Target: ≤ 500 ms.
//
// BM_ExpandFromSavePage/original_written_first:1 does in the same turn what the screen once did before its
// first frame: the picture's PNG at the default compression written to a file on the main thread (the
// route's maker writes it before it makes the screen). /0 is the program as it is.
#include <ai/Interfaces.h>
#include <ai/expand/AIExpandViewController.h>
#include <aiservices/Routes.h>
#include <avatar/Interfaces.h>
#include <cutout/Interfaces.h>
#include <editor/Interfaces.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/Interfaces.h>
#include <foundation/OperationEntry.h>
#include <help/Interfaces.h>
#include <home/FeatureScreens.h>
#include <home/Interfaces.h>
#include <home/Startup.h>
#include <panels/Interfaces.h>
#include <photos/Interfaces.h>
#include <photos/SaveResultViewController.h>
#include <text/Interfaces.h>

#include <host/HeadlessHost.h>

#include <ui/Button.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/NavigationController.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>
#include <core/UserDefaults.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A photo-like picture: gradients under a fine hashed noise (so that it does not compress to nothing),
// inside a transparent border as a cut-out's export has.
std::shared_ptr<gfx::Image> savedPicture(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(std::clamp(40 + 180 * x / width + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(60 + 150 * y / height + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(200 - 120 * (x + y) / (width + height) + noise, 0, 255));
            const bool inside =
                x > width / 10 && x < width * 9 / 10 && y > height / 10 && y < height * 9 / 10;
            p[3] = inside ? 255 : 0;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

// The program's home, photo folder and screens, made once.
struct Program {
    Program() {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        setenv("CORVANE_HOME", (scratch / "home").c_str(), 1);
        setenv("CORVANE_PHOTOS", (scratch / "photos").c_str(), 1);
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
        expandScreen = home::FeatureScreens::shared().aiExpand;
        // The rating question a first save may ask is not what is measured.
        core::UserDefaults::standard().setBool("kSaveRecommend", true);
    }
    ~Program() { fs::remove_all(scratch); }

    fs::path scratch{fs::temp_directory_path() / "corvane-expand-from-save-bench"};
    home::FeatureScreens::PhotoScreen expandScreen;
};

Program& program() {
    static Program instance;
    return instance;
}

// The route's maker for the case: the program's own, or one that first writes the picture as the screen
// did before it showed.
void installExpandScreen(bool originalWrittenFirst) {
    auto make = program().expandScreen;
    if (!originalWrittenFirst) {
        home::FeatureScreens::shared().aiExpand = make;
        return;
    }
    home::FeatureScreens::shared().aiExpand = [make](std::shared_ptr<gfx::Image> photo,
                                                     home::FeatureScreens::PhotoScreenDone done) {
        if (photo) {
            auto png = gfx::ImageEncoder::png(*photo);
            if (png)
                core::FileManager::writeAtomically(
                    program().scratch / "original",
                    std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
        }
        return make(std::move(photo), std::move(done));
    };
}

bool showsExpandScreen(ui::Window& window) {
    auto* top =
        window.rootViewController() ? window.rootViewController()->presentedViewController() : nullptr;
    auto* navigation = dynamic_cast<ui::NavigationController*>(top);
    auto* screen =
        navigation ? dynamic_cast<ai::AIExpandViewController*>(navigation->topViewController()) : nullptr;
    return screen && screen->isViewLoaded() && screen->view()->window() == &window;
}

void BM_ExpandFromSavePage(benchmark::State& state) {
    program();
    installExpandScreen(state.range(0) != 0);
    host::HeadlessHost host;
    auto& window = host.window();
    auto root = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
    root->setNavigationBarHidden(true, false);
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    const auto picture = savedPicture(2560, 1920);

    bool expandShown = false;
    window.onDisplay = [&](ui::Window& shown) {
        shown.renderFrame();
        if (showsExpandScreen(shown))
            expandShown = true;
    };
    benchkit::IterationTimes times(state, "expand from the save page/" + std::to_string(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The page over the home's stack, as the editor's stack ends in it.
        auto page = ui::make<photos::SaveResultViewController>();
        page->setImage(picture);
        page->setFrom(foundation::OperationEntry::create);
        auto modal = ui::make<foundation::BaseNavigationController>(ui::make<ui::ViewController>());
        modal->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        modal->pushViewController(page, false);
        root->present(modal, false);
        host.advance(1);
        // The save runs on the library's queue; the page shows its preview button once it is done.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (page->previewButton->isHidden() && std::chrono::steady_clock::now() < giveUp)
            host.advance(0.05);
        host.advance(1);
        expandShown = false;
        const auto& button = page->otherActionButton;
        const auto center = button->convert(button->bounds(), nullptr).center();
        state.ResumeTiming();
        {
            auto lap = times.lap();
            host.tap(center);
            for (int turn = 0; turn < 600 && !expandShown; ++turn)
                host.advance(1.0 / 60);
        }
        state.PauseTiming();
        if (!expandShown) {
            state.SkipWithError("the expand screen never showed");
            break;
        }
        // The presentation ends on the clock; then the screen goes.
        host.advance(1);
        if (root->presentedViewController())
            root->dismiss(false);
        host.advance(1);
        state.ResumeTiming();
    }
    times.report();
    window.onDisplay = nullptr;
    installExpandScreen(false);
}

BENCHMARK(BM_ExpandFromSavePage)
    ->ArgName("original_written_first")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
