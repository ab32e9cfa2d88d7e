// A cover cell's vector cover already unpacked under the documents folder: from loadAnimation() to its
// first frame composited in a 170 × 226-point window at scale 3, the frame drawn by the sandboxed worker
// (the first parse also starts the worker's session). The usual case finds the parsed
// animation in the shared cache (another cover of the list showed it); the first showing parses it.
#include <home/VectorNetworkAnimationView.h>

#include <media/AnimationCache.h>
#include <media/AnimationView.h>

#include <host/HeadlessHost.h>

#include <ui/Window.h>

#include <core/FileManager.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* kAddress = "http://127.0.0.1:9/bench/cover.zip";
// Turns the first frame may take to come from the worker before the iteration counts as failed.
constexpr int kMaxTurns = 100000;

// A home of its own holding the unpacked test cover, removed at the end.
class CoverHome {
public:
    CoverHome() : m_folder(fs::temp_directory_path() / "corvane-cover-bench") {
        fs::remove_all(m_folder);
        setenv("CORVANE_HOME", m_folder.c_str(), 1);
        fs::path cover = core::FileManager::documentsDirectory() / "bench" / "cover";
        fs::create_directories(cover.parent_path());
        fs::copy(fs::path(HOME_TEST_FIXTURES) / "cover", cover, fs::copy_options::recursive);
    }
    ~CoverHome() {
        unsetenv("CORVANE_HOME");
        fs::remove_all(m_folder);
    }

private:
    fs::path m_folder;
};

void showCovers(benchmark::State& state, const char* key, bool parseCached) {
    CoverHome home;
    host::HeadlessHost host({170, 226}, 3.0);
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 170, 226});
    host.window().setRootView(root);
    host.runTurns(1);
    benchkit::IterationTimes times(state, key);
    for (auto _ : state) {
        state.PauseTiming();
        if (!parseCached)
            media::AnimationCache::shared().clear();
        auto cover = ui::make<home::VectorNetworkAnimationView>(gfx::Rect{0, 0, 170, 226});
        cover->setAnimationUrl(kAddress);
        root->addSubview(cover);
        state.ResumeTiming();

        {
            auto lap = times.lap();
            cover->loadAnimation();
            // The worker draws the first frame while the loop turns; it is composited once it is there.
            for (int turn = 0; turn < kMaxTurns && cover->animationView()->displayedFrame() != 0; ++turn)
                host.runTurns(1);
            benchmark::DoNotOptimize(host.snapshot());
        }

        state.PauseTiming();
        bool shown = !cover->isHidden() && cover->animationView()->displayedFrame() == 0;
        cover->removeFromSuperview();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the cover did not show its first frame");
            break;
        }
    }
    times.report();
}

void BM_CachedCoverFirstFrame(benchmark::State& state) {
    showCovers(state, "CachedCoverFirstFrame", true);
}
BENCHMARK(BM_CachedCoverFirstFrame)->Unit(benchmark::kMillisecond);

void BM_CachedCoverFirstFrameFirstParse(benchmark::State& state) {
    showCovers(state, "CachedCoverFirstFrameFirstParse", false);
}
BENCHMARK(BM_CachedCoverFirstFrameFirstParse)->Unit(benchmark::kMillisecond);

} // namespace
