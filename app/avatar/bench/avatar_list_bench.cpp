// The style sheet at its top height on a 390 × 844 screen at scale 3, showing a page of 60 styles whose
// covers are in the image cache. One frame of a vertical scroll of the page: the offset step, the layout
// pass with the visible-items handler, and the render of the window's changed pixels.
#include <avatar/AvatarListDelegate.h>
#include <avatar/AvatarListViewController.h>
#include <avatar/Interfaces.h>

#include <panels/Interfaces.h>

#include <foundation/Interfaces.h>

#include <net/ImageLoader.h>

#include <host/HeadlessHost.h>

#include <ui/CollectionView.h>
#include <ui/Constraint.h>
#include <ui/ScrollView.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <core/Bundle.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A private home, so the image cache stays out of the user's.
struct Scratch {
    Scratch() {
        std::filesystem::create_directories(path);
        setenv("CORVANE_HOME", path.c_str(), 1);
        core::Bundle::setMainBundleFolder(CORVANE_RESOURCES_DIR);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path{std::filesystem::temp_directory_path() / "corvane-avatar-list-bench"};
};

class Styles : public avatar::AvatarListDelegate {
public:
    void didSelectAvatar(avatar::AvatarListViewController&, const avatar::AvatarListModel&,
                         const ui::IndexPath&) override {}
    std::vector<avatar::AvatarListCategory> avatarDataArray() const override { return categories; }
    std::vector<avatar::AvatarListCategory> categories;
};

// A 342 × 456 cover (the cell's size at scale 3) in one of a few colours.
std::shared_ptr<gfx::Image> cover(int index) {
    return gfx::ImageRenderer({342, 456}, 1, true).image([index](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb((index % 5) / 5.0, 0.4, 1 - (index % 7) / 7.0));
        context.fillRect({0, 0, 342, 456});
        context.setFillColor(gfx::Color::white());
        context.fillRect({100, 120, 142, 200});
    });
}

void BM_PageScrollFrame(benchmark::State& state) {
    Scratch scratch;
    host::HeadlessHost host({390, 844}, 3.0);
    foundation::registerInterfaces();
    panels::registerInterfaces();
    avatar::registerInterfaces();

    auto styles = std::make_shared<Styles>();
    avatar::AvatarListCategory page;
    page.id = "styles";
    page.title = "Styles";
    for (int i = 0; i < 60; ++i) {
        avatar::AvatarListModel model;
        model.styleID = std::to_string(i);
        model.styleName = "Style " + std::to_string(i);
        // Cached under an address on the discard port: the image views' checks for a newer cover fail at
        // once, without the network.
        model.cover = "http://127.0.0.1:9/cover/" + std::to_string(i) + ".png";
        model.aspect = 0.75;
        model.isSelected = i == 4;
        net::ImageLoader::shared().storeImage(cover(i), model.cover);
        page.items.push_back(std::move(model));
    }
    styles->categories = {page};

    auto screen = ui::make<ui::ViewController>();
    host.window().setRootViewController(screen);
    host.window().makeKeyAndVisible();
    host.runTurns(2);
    auto sheet = ui::make<avatar::AvatarListViewController>();
    screen->addChild(sheet);
    screen->view()->addSubview(sheet->view());
    sheet->didMove(screen.get());
    sheet->view()->setFrame(screen->view()->bounds());
    sheet->setDelegate(styles);
    sheet->reloadData();
    host.advance(1);
    sheet->heightConstraint->setConstant(sheet->maxHeight());
    sheet->view()->layoutIfNeeded();
    sheet->updateScrollState();
    host.advance(1);
    host.window().renderFrame();

    ui::ScrollView* scroller = sheet->collectionView->scrollViewForSection(0);
    if (!scroller) {
        state.SkipWithError("the page has no scroller");
        return;
    }
    const double end = scroller->maximumContentOffset().y;
    // About 360 points a second at 60 frames a second, back and forth over the whole page.
    double step = 6;
    double y = 0;
    benchkit::IterationTimes times(state, "PageScrollFrame");
    for (auto _ : state) {
        auto lap = times.lap();
        y += step;
        if (y > end || y < 0) {
            step = -step;
            y += 2 * step;
        }
        scroller->setContentOffset({0, y});
        host.window().layoutIfNeeded();
        benchmark::DoNotOptimize(host.window().renderFrame());
    }
    times.report();
    state.counters["pageHeight"] = end;
    host.runTurns(2);
}
BENCHMARK(BM_PageScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
