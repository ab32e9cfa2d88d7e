// Giving a cut-out a look as a new user would: select it, Filter, tap a lookup filter (its package from a
// resource host on the loopback), intensity to 60, Adjust, brighter, a shadows tint, compare, confirm,
// save; the saved picture shows the look and undo brings back the plain picture.
#include "support/EditorScreenFixture.h"

#include <editor/EditImageRenderView.h>

#include <panels/AdjustSettingCell.h>
#include <panels/ColorTintButton.h>
#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItemView.h>
#include <panels/FilterSettingCell.h>
#include <panels/FilterSettingModel.h>
#include <panels/FilterSettingView.h>
#include <panels/FilterTintColorView.h>
#include <panels/FilterTintSettingView.h>

#include <materials/Managers/MaterialDownloader.h>

#include <foundation/AdjustSliderView.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>
#include <foundation/SliderWithValueView.h>
#include <foundation/testing/ProgramConfig.h>

#include <components/CornerRadiusView.h>

#include <testkit/LoopbackServer.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <net/HttpClient.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

// Made during static initialisation, so it is in place before a fixture is built.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Rows of the adjust strip; the brightness row is also its index in the model's adjustData().
constexpr int kBrightness = 0;
constexpr int kTint = 7;

// A colour lookup table (8 × 8 tiles of 64 × 64, blue picks the tile) that adds 60 to red.
std::string warmTable() {
    // For example x = 70, y = 130: red is 6 × 255 / 63 = 24, raised to 84; green is 2 × 255 / 63 =
    // 8; the tile is 2 × 8 + 1 = 17, so blue is 68. The raised red is capped at 255.
    auto table = fixtures::makeImage(512, 512, [](int x, int y) {
        const int red = (x % 64) * 255 / 63;
        const int green = (y % 64) * 255 / 63;
        const int blue = ((y / 64) * 8 + x / 64) * 255 / 63;
        return testkit::Pixel{std::min(255, red + 60), green, blue, 255};
    });
    const auto png = gfx::ImageEncoder::png(*table);
    EXPECT_TRUE(png);
    return png ? std::string(png->begin(), png->end()) : "";
}

// An editor screen whose resource host is a loopback server owned by the fixture. A test sets
// warmStatus to choose the answer to the warm package and reads warmRequests to see whether the
// host was asked; other paths get a 404.
class FilterFlowTest : public EditorScreenTest {
protected:
    static void SetUpTestSuite() { EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost()); }

    FilterFlowTest() {
        // The handler runs on the server's own threads while the test runs on the main one, which
        // is why the status and the counter are atomic.
        server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            if (request.path != kWarmPackage) {
                response.status = 404;
                return;
            }
            // Counted before the status is looked at, so refused requests count as well.
            ++warmRequests;
            if (warmStatus != 200) {
                response.status = warmStatus;
                response.set_content("busy", "text/plain");
                return;
            }
            response.set_content(table, "image/png");
        });
        server.start();
        // Set in the constructor, so the host is known before a test opens the screen.
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
    }
    // Runs before the members are destroyed: requests still under way get up to 20 seconds to
    // finish while the server is there to answer them.
    ~FilterFlowTest() override {
        core::RunLoop::main().runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; },
                                       20);
    }

    // Finds a tool by the title the current language gives its key. editItems and editBarItems run
    // in parallel, so the index found in one picks the view in the other. A key that matches
    // nothing records a failure and gives the first tool, as a reference has to refer to
    // something.
    panels::EditBarItemView& layerTool(std::string_view key) {
        const auto bar = screen->toolBars().weakBarView.lock();
        EXPECT_TRUE(bar && bar->editItems);
        const auto title = foundation::LanguageUtil::stringWithKey(key);
        for (std::size_t i = 0; bar && i < bar->editItems->size(); ++i)
            if ((*bar->editItems)[i].title == title)
                return *bar->editBarItems[i];
        ADD_FAILURE() << "no tool " << key;
        return *bar->editBarItems.front();
    }
    void press(panels::EditBarItemView& tool) {
        const auto bar = screen->toolBars().weakBarView.lock();
        ASSERT_TRUE(bar);
        auto& row = *bar->scrollView;
        // The furthest the row can scroll, kept at zero or more because std::clamp needs its lower
        // bound not to exceed the upper. With 900 points of content in a 375-point row it is 525:
        // a tool at 400 scrolls to 384, one at 800 stops at 525.
        const double most = std::max(0.0, row.contentSize().width - row.bounds().width());
        row.setContentOffset({std::clamp(tool.frame().minX() - 16, 0.0, most), 0});
        runTurns(1);
        tap(tool);
        settle();
    }
    void tapAndSettle(const ui::View& view) {
        tap(view);
        settle();
    }
    // Scrolls a strip to the item and taps its tile.
    void tapTile(ui::CollectionView& strip, int row) {
        const auto indexPath = ui::IndexPath::forRow(row, 0);
        // A row outside the visible part may have no cell, so the strip is scrolled without
        // animation and laid out before the cell is asked for.
        strip.scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, false);
        strip.layoutIfNeeded();
        auto* cell = strip.cellForItem(indexPath);
        ASSERT_TRUE(cell) << "row " << row;
        tapAndSettle(*cell);
    }
    // Searches depth first and gives the first match below root, or null; root's own label is not
    // compared.
    static std::shared_ptr<ui::View> labelled(const ui::View& root, const std::string& label) {
        for (const auto& view : root.subviews()) {
            if (view->accessibilityLabel() == label)
                return view;
            if (auto found = labelled(*view, label))
                return found;
        }
        return nullptr;
    }
    // Selects the picture, opens the filter sheet, and gives the sheet and the warm filter's row.
    std::pair<std::shared_ptr<panels::FilterSettingView>, int> openFilterSheet() {
        tap(fromCenter(0, 0));
        settle();
        EXPECT_TRUE(selected());
        press(layerTool("filter"));
        auto sheet = std::dynamic_pointer_cast<panels::FilterSettingView>(
            screen->layerSheets().filterSettingView.lock());
        EXPECT_TRUE(sheet);
        if (!sheet)
            return {nullptr, -1};
        const auto& list = sheet->filterModel()->filterData();
        const auto warm =
            std::find_if(list.begin(), list.end(), [](const auto& e) { return e.packageID == "warm"; });
        EXPECT_NE(warm, list.end());
        // The index in the model's list is also the row in the strip. It is -1 when the list has
        // no warm filter, which the caller has to check.
        return {sheet, warm == list.end() ? -1 : int(warm - list.begin())};
    }
    // The picture's middle as the canvas shows it.
    testkit::Pixel shown() {
        // Converting to a null view gives window coordinates, where the pixel is read. Needs an
        // open screen with a picture as layer 0.
        const auto& picture = *std::dynamic_pointer_cast<EditImageRenderView>(layerView(0))->imageView();
        return pixelAt(picture.convert(picture.bounds().center(), nullptr));
    }

    // The handler compares the whole request path with this, and the second test uses it to find
    // the downloaded copy on disk.
    static constexpr const char* kWarmPackage = "/res/corvane/filter/package/warm.png";
    std::string table = warmTable();
    // The status the host answers the warm package with, and how often it was asked for it.
    std::atomic<int> warmStatus{200};
    std::atomic<int> warmRequests{0};
    // Declared last and so destroyed first, while the table and counters its handler uses still
    // exist.
    testkit::LoopbackServer server;
};

TEST_F(FilterFlowTest, ALookFromTheSheetIsSavedAndUndoneAsOneStep) {
    // A mid grey photo, so that every part of the look shows in its colour.
    open(fixtures::solid(1200, 900, testkit::Pixel{110, 110, 110, 255}));
    // The save route is replaced by one that keeps the image, so the test can look at what would
    // be saved.
    std::vector<std::shared_ptr<gfx::Image>> saved;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saved.push_back(request.image);
    };
    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());
    // The plain pixel and the record count are taken before the sheet opens; compare, confirm and
    // undo are measured against them.
    const auto plain = shown();
    const auto records = screen->history().records().size();

    press(layerTool("filter"));
    const auto sheet =
        std::dynamic_pointer_cast<panels::FilterSettingView>(screen->layerSheets().filterSettingView.lock());
    ASSERT_TRUE(sheet);
    auto& model = *sheet->filterModel();
    const auto& list = model.filterData();
    const auto warm =
        std::find_if(list.begin(), list.end(), [](const auto& e) { return e.packageID == "warm"; });
    ASSERT_NE(warm, list.end());
    const int warmRow = int(warm - list.begin());
    tapTile(*sheet->filterCollectionView, warmRow);
    // The selection moves once the package has arrived, so this waits for the download as well as
    // the tap.
    ASSERT_TRUE(runUntil([&] { return model.filterSelectedIndexPath().row() == warmRow; }, 20));
    settle();
    const auto looked = shown();
    // The table adds 60 to red at full strength, 110 to 170, so a rise of more than 30 holds from
    // a little over half strength upwards.
    EXPECT_GT(looked.r, plain.r + 30) << looked;

    // Intensity to 60, as the slider reports a move of its thumb.
    auto& intensity = *sheet->filterSliderView->sliderView();
    ASSERT_FALSE(sheet->filterSliderView->isHidden());
    intensity.setValue(0.6f);
    sheet->filterSliderView->handleValueChange(intensity);
    settle();
    // The model keeps a fraction and the label shows a percentage, 0.6 and 60; the tolerances
    // allow for rounding by one hundredth.
    EXPECT_NEAR(model.filterIntensity(), 0.6, 0.011);
    EXPECT_NEAR(std::stod(sheet->filterSliderView->valueLabel()->text()), 60, 1);

    // Adjust: brightness up.
    tapAndSettle(*sheet->adjustButton);
    tapTile(*sheet->adjustCollectionView, kBrightness);
    ASSERT_FALSE(sheet->adjustSliderView->isHidden());
    // The drag is given in window coordinates and covers a quarter of the track, so the check
    // below asks for a clear rise and not for an exact value.
    const auto track = sheet->adjustSliderView->convert(sheet->adjustSliderView->bounds(), nullptr);
    drag({track.x() + track.width() * 0.45, track.midY()}, {track.x() + track.width() * 0.7, track.midY()});
    settle();
    EXPECT_GT(model.adjustData()[kBrightness].value, 0.1);
    EXPECT_FALSE(sheet->resetContainer->isHidden());

    // A shadows tint: the tint tile opens the sub-panel; its shadow tab, a swatch, its confirm.
    tapTile(*sheet->adjustCollectionView, kTint);
    const auto tint = sheet->tintSettingView.lock();
    ASSERT_TRUE(tint);
    tapAndSettle(*tint->shadowButton);
    ASSERT_GE(tint->colorsView->colorButtons.size(), 3u);
    tapAndSettle(*tint->colorsView->colorButtons[2]);
    const auto confirmTint = labelled(*tint, "confirm");
    ASSERT_TRUE(confirmTint);
    tapAndSettle(*confirmTint);
    // The pointer locked above keeps the panel alive, so its removal from the sheet can still be
    // checked.
    EXPECT_FALSE(tint->superview());
    // The layer's own model carries the tint while the sheet is still open; confirming adds the
    // history record.
    const auto& layer = *layerView(0)->editRenderModel();
    ASSERT_TRUE(layer.adjust);
    EXPECT_EQ(layer.adjust->shadowsTint.color, "#FFCD00");
    EXPECT_FLOAT_EQ(layer.adjust->shadowsTint.intensity, 0.5f);
    const auto look = shown();

    // Compare: the plain picture while held.
    const auto compare = centerOf(*sheet->compareButton);
    // The plain picture shows while the finger is down, so the touch is sent in two halves and the
    // pixel read between them; a tap would be over too soon.
    host().sendTouches({{1, ui::Touch::Phase::Began, compare}});
    EXPECT_TRUE(testkit::near(shown(), plain, 4)) << shown();
    host().sendTouches({{1, ui::Touch::Phase::Ended, compare}});
    EXPECT_TRUE(testkit::near(shown(), look, 2));

    const auto confirm = labelled(*sheet, "confirm");
    ASSERT_TRUE(confirm);
    tapAndSettle(*confirm);
    // Filter, intensity, brightness and tint make one record together, which is why a single undo
    // further down brings back the plain picture.
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::filter);
    EXPECT_TRUE(testkit::near(shown(), look, 6)) << shown() << " vs " << look;

    // Saved: the look at the picture's middle.
    tapAndSettle(*screen->saveButton);
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    ASSERT_EQ(saved.size(), 1u);
    // Goes through PNG and back, so the pixel compared has survived encoding.
    const auto png = gfx::ImageEncoder::png(*saved.front());
    ASSERT_TRUE(png);
    const auto decoded = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(decoded);
    const auto& picture = **decoded;
    const auto canvas = screen->centerView->bounds().size;
    // Picture pixels per canvas point. A picture 1440 wide from a 360-point canvas gives 4, and
    // the middle at 180 points is read at 720.
    const double k = picture.size().width / canvas.width;
    const auto middle = pixelAt(picture, canvas.width / 2 * k, canvas.height / 2 * k);
    EXPECT_TRUE(testkit::near(middle, look, 8)) << middle << " vs " << look;

    tapAndSettle(*screen->undoButton);
    EXPECT_TRUE(testkit::near(shown(), plain, 4)) << shown();
    // The filter has to leave the model too, not just the pixels on screen.
    EXPECT_FALSE(layerView(0)->editRenderModel()->filter);
}

TEST_F(FilterFlowTest, AFilterTheHostFailsShowsTheTryAgainBadgeAndTheNextTapAsksAgain) {
    struct Case {
        const char* name;
        // A closed port in place of the resource host refuses the connection itself.
        bool closedPort;
    };
    const Case cases[] = {{"the host answers 503", false}, {"the connection is refused", true}};
    const auto redownload = ui::ImageAssets::named("bg_redownload");
    ASSERT_TRUE(redownload);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = materials::MaterialDownloader::localFileURL(kWarmPackage);
        ASSERT_TRUE(stored);
        // A copy left on disk by the case before could be used without asking the host, and the
        // counts below would not hold.
        std::filesystem::remove(*stored);
        warmStatus = 503;
        core::UserDefaults::standard().setString("kResourceHost", c.closedPort ? "http://127.0.0.1:9/res/"
                                                                               : server.url("/res/"));
        open(fixtures::solid(1200, 900, testkit::Pixel{110, 110, 110, 255}));
        const auto [sheet, row] = openFilterSheet();
        ASSERT_TRUE(sheet && row >= 0);
        auto& model = *sheet->filterModel();
        auto& strip = *sheet->filterCollectionView;
        const auto plain = shown();
        // The counter runs on through both cases, so each one counts from its own start.
        const int before = warmRequests;
        tapTile(strip, row);
        // The cell is looked up anew for the check, since the strip may have replaced it since the
        // tap.
        auto tile = [&] {
            strip.layoutIfNeeded();
            return dynamic_cast<panels::FilterSettingCell*>(strip.cellForItem(ui::IndexPath::forRow(row, 0)));
        };
        // The status is optional and an empty one compares unequal, so the wait goes on until a
        // failure is recorded.
        ASSERT_TRUE(runUntil([&] {
            return model.filterData()[std::size_t(row)].downloadStatus ==
                   materials::DownloadStatus::downloadFailed;
        })) << "status "
            << int(model.filterData()[std::size_t(row)].downloadStatus.value_or(
                   materials::DownloadStatus::wait))
            << " selected " << model.filterSelectedIndexPath().row() << " asked " << warmRequests;
        settle();
        auto* failed = tile();
        ASSERT_NE(failed, nullptr);
        EXPECT_FALSE(failed->downloadStatus->isHidden());
        EXPECT_EQ(failed->downloadStatus->image(), redownload);
        EXPECT_DOUBLE_EQ(failed->progress(), 0) << "no ring left running";
        // A failed download leaves the selection where it was.
        EXPECT_NE(model.filterSelectedIndexPath().row(), row);
        // The 503 reaches the server and counts 1, then 2 after the retry; the refused connection
        // does not reach it and counts 0, then 1.
        EXPECT_EQ(warmRequests, before + (c.closedPort ? 0 : 1));
        EXPECT_TRUE(testkit::near(shown(), plain, 2)) << "the picture keeps its look";

        // The next tap asks again; the host serves it now and the look is applied.
        warmStatus = 200;
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
        tapTile(strip, row);
        ASSERT_TRUE(runUntil([&] { return model.filterSelectedIndexPath().row() == row; }, 20));
        EXPECT_EQ(warmRequests, before + (c.closedPort ? 1 : 2));
        settle();
        EXPECT_GT(shown().r, plain.r + 30) << shown();
        // Requests have to end before the next case changes the status and the host, and this
        // screen goes before the next one opens.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        screen->dismiss(false);
        settle();
    }
}

} // namespace
} // namespace editor
