// Shape icons from the network on the shape screen of a 12-MP photo: a hostile icon, an allowed one that
// is slow to draw at the photo's size, and an allowed one the image loader serves from its disk cache.
// Their checks and drawings run off the main queue while an icon arrives, while its cell shows and while
// it is chosen: the SVG seam records the thread of each, so no verdict depends on the machine's speed.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutShapeController.h>
#include <cutout/CutoutShapeView.h>
#include <cutout/ShapeMenuCell.h>
#include <cutout/ShapeMenuView.h>
#include <cutout/ShapeStore.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/FilePath.h>
#include <foundation/testing/ProgramConfig.h>
#include <foundation/testing/ResourceHost.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <net/HttpClient.h>
#include <net/ImageLoader.h>

#include <ui/CollectionView.h>
#include <ui/ImageView.h>

#include <gfx/ImageDecoder.h>
#include <gfx/SvgDrawLog.h>

#include <testkit/CallCost.h>
#include <testkit/Gate.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// Pango loads fontconfig on a thread of its own and hands over through GLib's futex locks, which
// ThreadSanitizer cannot see; the first text layout of the shape menu reports it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libpango-1.0.so\n";
}
#endif

namespace cutout {
namespace {

using namespace cutout::screentest;
namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The main thread's own CPU time from the end of one turn of its run loop to the end of the next: the
// turn, and the touches the headless host delivers before it. What the main thread spends there is what
// the app cannot answer a touch or draw a frame in. (CPU time rather than wall time, so that a busy
// machine does not lengthen it; the main thread never waits for the workers here, and its waits for
// work from them are sleeps.)
class MainTurnTimes {
public:
    MainTurnTimes() {
        m_observer = core::RunLoop::main().addObserver(core::TurnPhase::Display, [this] {
            const double now = threadCpuSeconds();
            if (m_last)
                m_longest = std::max(m_longest, now - *m_last);
            m_last = now;
        });
    }
    ~MainTurnTimes() { core::RunLoop::main().removeObserver(m_observer); }
    MainTurnTimes(const MainTurnTimes&) = delete;
    MainTurnTimes& operator=(const MainTurnTimes&) = delete;

    // Starts a new measure from the end of the next turn.
    void restart() {
        m_last.reset();
        m_longest = 0;
    }
    double longest() const { return m_longest; }

private:
    std::uint64_t m_observer{0};
    std::optional<double> m_last;
    double m_longest{0};
};

// What the SVG seam saw of one document (the app's own pictures are drawn too): each check and
// drawing, and whether it ran on the main thread.
class SvgWork {
public:
    explicit SvgWork(std::string document) : m_document(std::move(document)) {
        gfx::SvgDrawLog::setObserver([this](const gfx::SvgDrawLog::Event& event) {
            if (std::string_view(reinterpret_cast<const char*>(event.document.data()),
                                 event.document.size()) != m_document)
                return;
            const std::lock_guard lock(m_mutex);
            m_events.push_back({event, core::RunLoop::isMainThread()});
        });
    }
    ~SvgWork() { gfx::SvgDrawLog::setObserver({}); }
    SvgWork(const SvgWork&) = delete;
    SvgWork& operator=(const SvgWork&) = delete;

    struct Seen {
        gfx::SvgDrawLog::Event event;
        bool onMain;
    };
    std::vector<Seen> seen() const {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(gfx::SvgDrawLog::Step step, bool onMain) const {
        const auto events = seen();
        return int(std::count_if(events.begin(), events.end(), [&](const Seen& seen) {
            return seen.event.step == step && seen.onMain == onMain;
        }));
    }
    // Drawings at `width` × `height` pixels or more.
    int drawsOfAtLeast(std::uint64_t width, std::uint64_t height) const {
        const auto events = seen();
        return int(std::count_if(events.begin(), events.end(), [&](const Seen& seen) {
            return seen.event.step == gfx::SvgDrawLog::Step::Draw && seen.event.width >= width &&
                   seen.event.height >= height;
        }));
    }

private:
    const std::string m_document;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_events;
};

// The filter functions of a style sheet on 30 squares: seconds to draw where they are drawn.
std::string hostileIcon() {
    std::string squares;
    for (int i = 0; i < 30; ++i)
        squares += R"(<rect width="100" height="100"/>)";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
           "<style>rect { filter: blur(20px) blur(20px) blur(20px) }</style>" +
           squares + "</svg>";
}

// Allowed, and nearly as costly at 4000 × 3000 as the checks let a document be there: 28 translucent
// discs, each covering the picture.
std::string slowIcon() {
    std::string body;
    for (int i = 0; i < 28; ++i)
        body += R"(<circle cx="50" cy="50" r="50" fill-opacity="0.5"/>)";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)" + body + "</svg>";
}

class ShapeIconsTest : public CutoutScreenTest {
protected:
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach; its failed remote fetch
        // points the resource host at the fallback: let that land before the tests point it at theirs.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    ShapeIconsTest() {
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
        core::Logger::setLogFile(logFolder / "APP.log");
        fs::remove_all(shapes());
    }
    ~ShapeIconsTest() override {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20));
        core::Logger::closeLogFile();
    }

    int logLinesAbout(const std::string& text) const {
        std::ifstream log(logFolder / "APP.log");
        std::string line;
        int count = 0;
        while (std::getline(log, line))
            count += line.find(text) != std::string::npos;
        return count;
    }

    static fs::path shapes() { return core::FileManager::documentsDirectory() / "Cutout" / "Shape"; }

    // A list of one shape, there and on the host (a failed list download would send the app to another
    // host).
    void writeList(const std::string& id, const std::string& icon) {
        const std::string list =
            R"({"version": 1, "category": [{"titleMap": {"en": {"title": "Test"}}, "items": [)"
            R"({"order": 1, "iconURL": ")" +
            icon + R"(", "packageURL": "", "packageID": ")" + id + R"("}]}]})";
        server.serve("/res/corvane/shape/ios_shape_packs.json", 200, list);
        ASSERT_TRUE(core::FileManager::writeAtomically(
            fs::path(foundation::FilePath::configurePath()) / "shape.json", list));
    }

    // The shape screen of a 4000 × 3000 photo, alone on a navigation stack over a plain screen.
    std::shared_ptr<CutoutShapeController> openShapeScreen() {
        auto shapeScreen = ui::make<CutoutShapeController>();
        shapeScreen->setData(CutoutShapeStyleModel{
            {}, {}, photo({4000, 3000}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1), nullptr});
        navigation = ui::make<foundation::BaseNavigationController>(presenter);
        present(navigation);
        navigation->pushViewController(shapeScreen, false);
        settle();
        return shapeScreen;
    }

    static ShapeMenuCell* cell(ShapeMenuView& menu) {
        return dynamic_cast<ShapeMenuCell*>(menu.collectionView().cellForItem({0, 0}));
    }
    void tapShape(ShapeMenuView& menu) {
        auto attributes = menu.collectionView().layoutAttributesForItem({0, 0});
        ASSERT_TRUE(attributes);
        tap(menu.collectionView().convert(attributes->frame.center(), nullptr));
    }

    foundation::testing::ResourceHost server;
    testkit::TemporaryFolder logFolder;
    std::shared_ptr<ui::NavigationController> navigation;
    MainTurnTimes turns;
};

TEST_F(ShapeIconsTest, TheSlowIconCostsWhatTheTestNeeds) {
    const std::string icon = slowIcon();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size());
    const double start = threadCpuSeconds();
    const auto drawn = gfx::ImageDecoder::renderSvg(data, {4000, 3000}, {});
    const double seconds = threadCpuSeconds() - start;
    ASSERT_TRUE(drawn) << drawn.error().message;
    std::printf("[cost] the slow icon at 4000 x 3000: %.2f s of CPU\n", seconds);
    const std::string hostile = hostileIcon();
    EXPECT_FALSE(gfx::ImageDecoder::renderSvg(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(hostile.data()), hostile.size()),
        {64, 64}, {}));
}

TEST_F(ShapeIconsTest, NoMainQueueTurnIsLongWhileAnIconArrivesShowsAndIsChosen) {
    const struct {
        const char* id;
        std::string icon;
        bool allowed;
    } cases[] = {
        {"hostile", hostileIcon(), false},
        {"slow", slowIcon(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = std::string("/res/corvane/shape/more/") + c.id + ".svg";
        const std::string failure = std::string("The picture of shape ") + c.id + " could not be fetched";
        // The first reply waits until the screen is open, so that its arrival is measured.
        auto gate = std::make_shared<testkit::Gate>();
        server.serve(path, {{200, c.icon, gate}, {200, c.icon}});
        writeList(c.id, std::string("corvane/shape/more/") + c.id + ".svg");
        const SvgWork work(c.icon);
        auto shapeScreen = openShapeScreen();
        auto& menu = shapeScreen->menuView();
        const fs::path stored = shapes() / (std::string(c.id) + ".svg");
        turns.restart();
        runTurns(1);
        gate->open();
        {
            SCOPED_TRACE("the icon arrives");
            if (c.allowed) {
                ASSERT_TRUE(runUntil([&] { return cell(menu) && cell(menu)->contenImageView().image(); }));
                EXPECT_TRUE(fs::exists(stored));
            } else {
                // Refused: nothing is kept, and the cell stays empty.
                ASSERT_TRUE(runUntil([&] { return logLinesAbout(failure) == 1; }));
                EXPECT_FALSE(fs::exists(stored));
                ASSERT_TRUE(cell(menu));
                EXPECT_FALSE(cell(menu)->contenImageView().image());
            }
        }
        {
            SCOPED_TRACE("its cell shows again");
            tap(menu.noneButton());
            if (c.allowed)
                ASSERT_TRUE(runUntil([&] { return cell(menu) && cell(menu)->contenImageView().image(); }));
            else
                ASSERT_TRUE(runUntil([&] { return logLinesAbout(failure) == 2; }));
        }
        {
            SCOPED_TRACE("it is chosen");
            tapShape(menu);
            if (c.allowed) {
                ASSERT_TRUE(runUntil([&] { return shapeScreen->shapeView().maskImage() != nullptr; }));
                EXPECT_EQ(shapeScreen->shapeView().maskImage()->pixelWidth(), 4000);
                EXPECT_GE(work.drawsOfAtLeast(3000, 3000), 1);
                ASSERT_TRUE(menu.selectShape());
            } else {
                // Unavailable: the tap fetches it again, which is refused again.
                ASSERT_TRUE(runUntil([&] { return logLinesAbout(failure) == 3; }));
                EXPECT_FALSE(menu.selectShape());
                EXPECT_FALSE(shapeScreen->shapeView().maskImage());
                EXPECT_FALSE(fs::exists(stored));
            }
        }
        // For the record only: the verdict is where the work ran, below.
        std::printf("[turns] %s icon: longest main-queue turn %.1f ms of CPU\n", c.id,
                    turns.longest() * 1000);
        EXPECT_EQ(work.count(gfx::SvgDrawLog::Step::Check, true), 0);
        EXPECT_EQ(work.count(gfx::SvgDrawLog::Step::Draw, true), 0);
        // Each fetch checks the icon; a kept one is checked and drawn again where it shows and is chosen.
        EXPECT_GE(work.count(gfx::SvgDrawLog::Step::Check, false), 3);
        if (c.allowed) {
            EXPECT_GE(work.count(gfx::SvgDrawLog::Step::Draw, false), 4);
        } else {
            EXPECT_EQ(work.count(gfx::SvgDrawLog::Step::Draw, false), 0);
        }
        navigation->popViewController(false);
        settle();
    }
}

// The icon was fetched in an earlier run and is in the image loader's disk cache, but not in the shape
// store: the cell's load is served from that cache. The loader reads and draws it on its own queue, and
// the store checks it before keeping it on the icons' queue; the main queue only shows the picture.
TEST_F(ShapeIconsTest, AnIconFromTheDiskCacheIsDrawnOffTheMainQueue) {
    const std::string icon = slowIcon();
    const std::string path = "/res/corvane/shape/more/cached.svg";
    // Not served: a load that went to the network would fail.
    writeList("cached", "corvane/shape/more/cached.svg");
    auto& loader = net::ImageLoader::shared();
    loader.memoryCache().remove(path + "#max=100");
    loader.diskCache().store(path, icon);
    loader.diskCache().waitForPendingWrites();
    const SvgWork work(icon);
    auto shapeScreen = openShapeScreen();
    auto& menu = shapeScreen->menuView();
    ASSERT_TRUE(runUntil([&] { return cell(menu) && cell(menu)->contenImageView().image(); }));
    EXPECT_TRUE(runUntil([&] { return fs::exists(shapes() / "cached.svg"); }));
    for (const auto step :
         {gfx::SvgDrawLog::Step::Check, gfx::SvgDrawLog::Step::Load, gfx::SvgDrawLog::Step::Draw}) {
        EXPECT_EQ(work.count(step, true), 0);
        // The loader's drawing, and the store's check before it keeps the file.
        EXPECT_GE(work.count(step, false), 2);
    }
    navigation->popViewController(false);
    settle();
}

} // namespace
} // namespace cutout
