// The filter sheet's model driven headless: a recording sheet, a recording layer and scripted downloads.
#include "support/FilterSettingRecorder.h"

#include <panels/FilterSettingModel.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>

#include <testkit/Pixels.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/ProgressHUD.h>
#include <ui/View.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>
#include <core/NotificationCenter.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace panels {
namespace {

namespace fs = std::filesystem;
using materials::DownloadStatus;
using testing::RecordingPanel;

// Kept for the whole run, because every test's constructor empties the documents directory.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Downloads are scripted in most of these tests, so this mainly serves to build package addresses
// and to compare them.
constexpr const char* kHost = "http://127.0.0.1:9/res/";

// Rows of the fixture list after "none" (0) and "placeholder" (1).
constexpr int kSepia = 2;
// The two entries with a packageURL, hence the two that need a download before they can be
// applied; the other three name a built-in effect.
constexpr int kWarm = 3;
constexpr int kCool = 4;
constexpr int kFixed = 5;
constexpr int kPlain = 6;

// Rows of the adjust strip.
constexpr int kBrightness = 0;
// These rows follow the order of makeDefaultAdjustItems() and have to change along with it.
constexpr int kContrast = 1;
constexpr int kWarmth = 2;
constexpr int kTint = 7;

// The entries differ on purpose: cool and plain leave out isSupportAdjust, fixed sets it to false,
// and fixed and plain have no title. The row constants above depend on this order.
const char* kFixtureList = R"({"items": [
    {"packageID": "sepia", "iconURL": "i/sepia.png", "titleMap": {"en": {"title": "Sepia"}, "de": {"title": "Alt"}},
     "effectClassName": "GPUImageSepiaFilter", "isSupportAdjust": true},
    {"packageID": "warm", "iconURL": "i/warm.png", "titleMap": {"en": {"title": "Warm"}},
     "packageURL": "filters/warm.png", "isSupportAdjust": true},
    {"packageID": "cool", "iconURL": "i/cool.png", "titleMap": {"en": {"title": "Cool"}},
     "packageURL": "filters/cool.png"},
    {"packageID": "fixed", "iconURL": "i/fixed.png", "effectClassName": "GPUImageGrayscaleFilter",
     "isSupportAdjust": false},
    {"packageID": "plain", "iconURL": "i/plain.png", "effectClassName": "GPUImageMonochromeFilter"}]})";

// A file that cannot be read fails the test but still returns an empty string, so the caller
// carries on.
std::string readBytes(const fs::path& file) {
    auto bytes = core::FileManager::readFile(file);
    EXPECT_TRUE(bytes) << file;
    return bytes.value_or(std::string());
}

// A generated lookup table, as the resource host serves it.
std::string tableBytes(const char* name = "warm") {
    return readBytes(fs::path(CORVANE_LOOKUP_TABLES_DIR) / (std::string(name) + ".png"));
}

// A valid PNG of 64 × 64 grey pixels, which decodes but has the wrong size for a lookup table.
std::string smallPng() {
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 64,
                                        std::vector<std::uint8_t>(64 * 64 * 4, 200), true);
    auto png = gfx::ImageEncoder::png(*image);
    return std::string(png->begin(), png->end());
}

// Puts a real model between a panel that records its calls and a downloader that moves only when
// the test tells it to. Every step of a download can therefore be checked without waiting.
class FilterSettingModelTest : public testkit::ScreenTest {
protected:
    static void SetUpTestSuite() {
        // The failed remote fetch points the resource host at the fallback: let that land first.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }
    static void setReachable(bool reachable) { foundation::testing::setReachable(reachable); }

    FilterSettingModelTest() {
        core::UserDefaults::standard().setString("kResourceHost", kHost);
        fs::remove_all(core::FileManager::documentsDirectory());
        // Reachability outlives a single test, and some tests switch it off, so each one starts by
        // switching it on.
        setReachable(true);
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        runTurns(1);
    }
    // The progress display is shared by the whole program; one left on screen would spoil the
    // visibility checks of the next test.
    ~FilterSettingModelTest() override {
        ui::ProgressHUD::dismiss();
        settle();
    }

    fs::path writeList(const std::string& text) {
        // Counts over all tests, so every list gets a file name of its own, such as filter1.json
        // and then filter2.json.
        static int count = 0;
        auto file = lists.path() / ("filter" + std::to_string(++count) + ".json");
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before a model reads it.
        std::ofstream(file) << text;
        return file;
    }
    // Uses whatever panel and downloader the fixture holds at the time, so a test that replaces
    // them must do so before this call.
    std::shared_ptr<FilterSettingModel> makeModel(const std::string& list = kFixtureList) {
        FilterSettingModel::Options options;
        options.listFile = writeList(list);
        options.appVersion = "1.0.0";
        options.downloader = downloader;
        return FilterSettingModel::create(panel, options);
    }
    // Has to give the same address the model builds from the list: "warm" becomes the host plus
    // filters/warm.png.
    static std::string packageURL(const char* name) {
        return std::string(kHost) + "filters/" + name + ".png";
    }
    static fs::path packageFile(const char* name) {
        return *materials::MaterialDownloader::localFileURL(packageURL(name));
    }
    static void putPackage(const char* name, const std::string& bytes) {
        // The constructor removed the whole documents directory, so the folder must be made before
        // the file can be written.
        ASSERT_TRUE(core::FileManager::createDirectory(packageFile(name).parent_path()));
        ASSERT_TRUE(core::FileManager::writeAtomically(packageFile(name), bytes));
    }
    // A tap on a filter tile or an adjust tile.
    static void tapFilter(FilterSettingModel& model, int row) {
        // The last argument is the intensity, so a tap asks for full strength.
        model.selectFilter(ui::IndexPath::forRow(row, 0), true, true, 1.0);
    }
    static void tapAdjust(FilterSettingModel& model, int row) {
        model.selectAdjust(ui::IndexPath::forRow(row, 0));
    }
    static std::vector<std::string> ids(const std::vector<materials::FilterModel>& list) {
        std::vector<std::string> out;
        for (const auto& entry : list)
            out.push_back(entry.packageID);
        return out;
    }
    std::size_t sentCount() const { return panel->layer->sent.size(); }
    // Needs at least one recorded message, which is why callers usually check the count first.
    const testing::RecordingLayer::Sent& lastSent() const { return panel->layer->sent.back(); }

    testkit::TemporaryFolder lists;
    std::shared_ptr<materials::FakeMaterialDownloader> downloader =
        std::make_shared<materials::FakeMaterialDownloader>();
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
};

// Four of the six entries stay and two fixed ones are put in front, which again makes six.
TEST_F(FilterSettingModelTest, TheListGetsNoneAndPlaceholderInFrontAndDropsEntriesForNewerApps) {
    const auto file = writeList(R"({"items": [
        {"packageID": "plain", "iconURL": "a.png"},
        {"packageID": "same", "iconURL": "b.png", "minVersion": "1.0.0"},
        {"packageID": "shortSame", "iconURL": "c.png", "minVersion": "1.0"},
        {"packageID": "newer", "iconURL": "d.png", "minVersion": "1.0.1"},
        {"packageID": "muchNewer", "iconURL": "e.png", "minVersion": "2"},
        {"packageID": "expired", "iconURL": "f.png", "minVersion": "0.9", "maxVersion": "0.5"}]})");
    // For app version 1.0.0 a minVersion of "1.0" counts as equal, while "1.0.1" and "2" are too
    // new. maxVersion is not applied: the entry with "0.5" stays in the list.
    const auto list = FilterSettingModel::loadFilterList(file, "1.0.0");
    EXPECT_EQ(ids(list),
              (std::vector<std::string>{"none", "placeholder", "plain", "same", "shortSame", "expired"}));
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0].isSelected, true);
    EXPECT_EQ(list[0].isSupportAdjust, false);
    EXPECT_EQ(list[0].iconURL, "");
    // This field is an optional, so the check means that it was left unset, not that it holds
    // false.
    EXPECT_FALSE(list[0].isPlaceholder);
    EXPECT_EQ(list[1].isPlaceholder, true);
    EXPECT_EQ(list[1].isSupportAdjust, false);
    EXPECT_FALSE(list[1].isSelected);
    // Every entry keeps what the file gave it.
    EXPECT_EQ(list[5].maxVersion, "0.5");

    auto model = makeModel();
    // Five entries from the fixture list plus the two fixed ones.
    EXPECT_EQ(model->filterData().size(), 7u);
    EXPECT_EQ(model->filterSelectedIndexPath(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(model->filterIntensity(), 1.0);
    EXPECT_EQ(model->adjustData(), makeDefaultAdjustItems());
    EXPECT_FALSE(model->adjustSelectedIndexPath());
}

TEST_F(FilterSettingModelTest, AMissingOrBrokenListGivesAnEmptyListWithoutTheFixedEntries) {
    struct Case {
        const char* name;
        std::optional<fs::path> file;
    };
    // One bad entry, such as a missing iconURL or an unknown status number, costs the whole list
    // and not just that entry.
    const std::vector<Case> cases{
        {"no file given", std::nullopt},
        {"missing file", lists.path() / "absent.json"},
        {"not JSON", writeList("{\"items\": [")},
        {"no items", writeList(R"({"filters": []})")},
        {"an entry without iconURL", writeList(R"({"items": [{"packageID": "a"}]})")},
        {"a status that is no status", writeList(R"({"items": [{"packageID": "a", "iconURL": "",
                                                   "downloadStatus": 9}]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FilterSettingModel::loadFilterList(c.file, "1.0.0").empty());
    }
    auto model = makeModel("not json");
    EXPECT_TRUE(model->filterData().empty());
    // With no rows there is not even an entry for no filter, so both lookups must come back empty
    // and not reach into the list.
    EXPECT_FALSE(model->selectedFilter());
    EXPECT_FALSE(model->currentFilter());
    // Nothing to choose: a tap selects nothing and tells the layer nothing.
    tapFilter(*model, 0);
    EXPECT_EQ(sentCount(), 0u);
}

TEST_F(FilterSettingModelTest, TheAppListNamesTheSixEffectsAndLookupPackagesOfTheGeneratedTables) {
    // listFile is left unset, so the model falls back on the list the app ships with.
    FilterSettingModel::Options options;
    options.appVersion = "1.0.0";
    options.downloader = downloader;
    auto model = FilterSettingModel::create(panel, options);
    const auto& list = model->filterData();
    ASSERT_GT(list.size(), 2u);
    std::set<std::string> effects;
    int packages = 0;
    int placeholders = 0;
    // Starts after the two fixed entries, so the one placeholder counted below comes from the
    // app's list itself.
    for (std::size_t row = 2; row < list.size(); ++row) {
        const auto& entry = list[row];
        SCOPED_TRACE(entry.packageID);
        if (entry.isPlaceholder.value_or(false)) {
            ++placeholders;
            continue;
        }
        EXPECT_TRUE(entry.titleMap && entry.titleMap->contains("en"));
        EXPECT_FALSE(entry.iconURL.empty());
        // rfind with position 0 finds only a match at the start, so this fails for an address that
        // is already absolute.
        EXPECT_NE(entry.iconURL.rfind("http", 0), 0u) << "icons are relative to the resource host";
        if (entry.effectClassName)
            effects.insert(*entry.effectClassName);
        if (auto package = entry.packageURL) {
            ++packages;
            // Each package is one of the generated tables.
            const auto name = fs::path(*package).filename();
            EXPECT_TRUE(fs::exists(fs::path(CORVANE_LOOKUP_TABLES_DIR) / name)) << name;
        }
    }
    // A set, so several entries may use the same effect; what matters is that no effect is left
    // out and no other one appears.
    EXPECT_EQ(effects, (std::set<std::string>{"GPUColorTintFilter", "GPUBadTVFilter", "GPUImageSepiaFilter",
                                              "GPUImageGrayscaleFilter", "GPUImageMonochromeFilter",
                                              "GPUImageSaturationFilter"}));
    EXPECT_GE(packages, 3);
    EXPECT_EQ(placeholders, 1);
}

TEST_F(FilterSettingModelTest, EveryListedFilterHasAPreviewIconDrawnThroughIt) {
    FilterSettingModel::Options options;
    options.appVersion = "1.0.0";
    options.downloader = downloader;
    auto model = FilterSettingModel::create(panel, options);
    std::map<std::string, std::shared_ptr<gfx::Image>> icons;
    for (const auto& entry : model->filterData()) {
        // Entries without an icon, such as the one for no filter, have nothing to decode.
        if (entry.iconURL.empty())
            continue;
        SCOPED_TRACE(entry.packageID);
        auto icon = gfx::ImageDecoder::decodeFile(fs::path(CORVANE_FILTER_ICONS_DIR) / entry.iconURL);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon.value()->pixelWidth(), 120);
        EXPECT_EQ(icon.value()->pixelHeight(), 120);
        icons[entry.packageID] = icon.value();
    }
    ASSERT_TRUE(icons.contains("warm") && icons.contains("cool") && icons.contains("sepia") &&
                icons.contains("grayscale"));
    // The same sky pixel: warmer through "warm" than through "cool"; grey through "grayscale"; the grey ramp
    // brown through "sepia".
    const auto warmSky = testkit::pixelAt(*icons["warm"], 20.5, 20.5);
    const auto coolSky = testkit::pixelAt(*icons["cool"], 20.5, 20.5);
    // Red minus blue serves as the measure of warmth, and the margin of 20 levels keeps small
    // rendering differences from deciding the result.
    EXPECT_GT(warmSky.r - warmSky.b, coolSky.r - coolSky.b + 20);
    const auto greySky = testkit::pixelAt(*icons["grayscale"], 20.5, 20.5);
    // The largest and smallest channel may differ by 2 levels, which leaves room for rounding in
    // an otherwise grey pixel.
    EXPECT_LE(std::max({greySky.r, greySky.g, greySky.b}) - std::min({greySky.r, greySky.g, greySky.b}), 2);
    const auto sepiaRamp = testkit::pixelAt(*icons["sepia"], 60.5, 115.5);
    // Red over green over blue is what makes a grey ramp look brown.
    EXPECT_GT(sepiaRamp.r, sepiaRamp.g);
    EXPECT_GT(sepiaRamp.g, sepiaRamp.b);
}

TEST_F(FilterSettingModelTest, TheCurrentFilterFollowsTheSelection) {
    auto model = makeModel();
    EXPECT_FALSE(model->currentFilter()) << "none";

    // Not through tapFilter(), because the test wants to see an intensity other than 1 arrive in
    // the filter.
    model->selectFilter(ui::IndexPath::forRow(kSepia, 0), true, true, 0.4);
    auto sepia = model->currentFilter();
    ASSERT_TRUE(sepia);
    EXPECT_EQ(*sepia, (EditFilter{"sepia", std::string("Sepia"), 0.4, std::string("sepia"), std::nullopt}));

    // A package on the device gives the deciphered table beside it, one the filter chain can read.
    putPackage("warm", tableBytes());
    // The package is already on disk, so this tap selects the filter at once without a download.
    tapFilter(*model, kWarm);
    auto warm = model->currentFilter();
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->id, "warm");
    EXPECT_EQ(warm->title, "Warm");
    EXPECT_EQ(warm->filterIntensity, 1.0);
    // A filter is described by an effect name or by a table; a package entry has only the table.
    EXPECT_FALSE(warm->filterName);
    auto decrypted = packageFile("warm").replace_extension("decrypt");
    EXPECT_EQ(warm->filterTableURL, core::URL::fileURL(decrypted));
    EXPECT_EQ(readBytes(decrypted), tableBytes());
    EXPECT_EQ(model->lookupTableURL(packageURL("warm")), core::URL::fileURL(decrypted));

    // Gone from the device: the filter stays selected but has no table.
    fs::remove(packageFile("warm"));
    fs::remove(decrypted);
    // The table is looked up afresh on every call, so a deleted file shows immediately, although
    // the entry stays selected.
    warm = model->currentFilter();
    ASSERT_TRUE(warm);
    EXPECT_FALSE(warm->filterTableURL);
    EXPECT_FALSE(model->lookupTableURL(packageURL("warm")));
}

TEST_F(FilterSettingModelTest, DownloadReportsMarkTheEntryAndReachTheStrip) {
    auto model = makeModel();
    tapFilter(*model, kWarm);
    // The downloader is given the full address, made from the resource host and the entry's
    // relative packageURL.
    EXPECT_EQ(downloader->requested(), std::vector<std::string>{packageURL("warm")});
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0) << "the tap only starts the download";
    EXPECT_EQ(sentCount(), 0u);

    // Checks the panel's last report and the list entry together, since the tile can be drawn from
    // either. The fallback of -1 keeps a progress that was not set from passing as 0.
    auto expectLast = [&](DownloadStatus status, double progress) {
        ASSERT_FALSE(panel->downloads.empty());
        EXPECT_EQ(panel->downloads.back().status, status);
        EXPECT_EQ(panel->downloads.back().indexPath, ui::IndexPath::forRow(kWarm, 0));
        EXPECT_DOUBLE_EQ(panel->downloads.back().progress, progress);
        const auto& entry = model->filterData()[kWarm];
        EXPECT_EQ(entry.downloadStatus, status);
        EXPECT_DOUBLE_EQ(entry.downloadProgress.value_or(-1), progress);
    };
    // The tap itself reports 0.01, before the downloader has made any progress.
    expectLast(DownloadStatus::downloading, 0.01);
    downloader->progress(0.5);
    expectLast(DownloadStatus::downloading, 0.5);
    // One search, then the cached position.
    EXPECT_EQ(model->map(), (std::map<std::string, ui::IndexPath>{{packageURL("warm"), {0, kWarm}}}));
    EXPECT_FALSE(ui::ProgressHUD::isVisible());
    downloader->fail();
    // A failure takes the progress back from 0.5 to 0, so the tile does not keep a half-filled
    // state.
    expectLast(DownloadStatus::downloadFailed, 0);
    auto hud = ui::ProgressHUD::current();
    EXPECT_TRUE(ui::ProgressHUD::isVisible() && hud &&
                hud->status() == foundation::LanguageUtil::stringWithKey("download_failed"))
        << "the tile's retry mark alone says nothing";
    ui::ProgressHUD::dismiss();
    // One report each for the start, the half-way mark and the failure.
    EXPECT_EQ(panel->downloads.size(), 3u);
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
    EXPECT_EQ(sentCount(), 0u);

    // A failed entry is fetched again on the next tap.
    tapFilter(*model, kWarm);
    // The failed state does not block the entry: the same address is requested a second time.
    EXPECT_EQ(downloader->requested().size(), 2u);
    expectLast(DownloadStatus::downloading, 0.01);
}

TEST_F(FilterSettingModelTest, OfTwoQueuedDownloadsOnlyTheOneThatEndsTheQueueIsApplied) {
    auto model = makeModel();
    // Adjustments in effect, to see the finishing download clear them.
    tapAdjust(*model, kContrast);
    // Puts contrast at 1.2 and sends it to the layer, which is why the count is noted afterwards
    // and the later checks are relative to it.
    model->adjustValueChanged(1.2);
    const auto before = sentCount();

    tapFilter(*model, kWarm);
    tapFilter(*model, kCool);
    ASSERT_EQ(downloader->taskList().size(), 2u);

    // One download is still waiting, so this one is only marked as downloaded: no selection, no
    // message, and the adjustment stays.
    downloader->finish(tableBytes("warm"));
    EXPECT_EQ(model->filterData()[kWarm].downloadStatus, DownloadStatus::downloaded);
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
    EXPECT_EQ(sentCount(), before);
    EXPECT_TRUE(model->isAdjustChanged());

    // Nothing waits behind this one, so it is selected at full strength and the adjustments are
    // cleared.
    downloader->finish(tableBytes("cool"));
    EXPECT_EQ(model->filterData()[kCool].downloadStatus, DownloadStatus::downloaded);
    EXPECT_EQ(model->filterSelectedIndexPath().row(), kCool);
    EXPECT_EQ(model->filterData()[kCool].isSelected, true);
    EXPECT_EQ(model->filterData()[0].isSelected, false);
    EXPECT_EQ(model->filterIntensity(), 1.0);
    EXPECT_FALSE(model->isAdjustChanged());
    EXPECT_FALSE(model->adjustSelectedIndexPath());
    // Clearing the adjustments and choosing the filter must reach the layer as one message, or it
    // would draw a state in between.
    ASSERT_EQ(sentCount(), before + 1) << "the layer is told once";
    ASSERT_TRUE(lastSent().filter);
    EXPECT_EQ(lastSent().filter->id, "cool");
    EXPECT_TRUE(lastSent().filter->filterTableURL);
    EXPECT_FALSE(lastSent().adjust);
    EXPECT_EQ(panel->compareHidden, false);
    // This entry was not selected at any time, so its flag may still be unset, which counts as
    // false here.
    EXPECT_EQ(model->filterData()[kWarm].isSelected.value_or(false), false);
}

TEST_F(FilterSettingModelTest, ReportsForAddressesOfNoEntryChangeNothing) {
    auto model = makeModel();
    const auto other = *core::URL::parse(std::string(kHost) + "filters/other.png");
    // Ends in the same relative path as the warm entry but lacks the res/ part of the host, so
    // comparing only the end of the address would match it wrongly.
    const auto relativeLookalike = *core::URL::parse("http://127.0.0.1:9/filters/warm.png");
    for (const auto& url : {other, relativeLookalike}) {
        SCOPED_TRACE(url.absoluteString());
        // All four kinds of report are sent for each address, because each of them looks up the
        // entry on its own.
        model->didAddDownload(url);
        net::HttpProgress progress;
        progress.bytesReceived = 5;
        progress.expectedBytesToReceive = 10;
        model->didUpdateDownloadProgress(url, progress, 1);
        model->didFailDownload(url);
        model->didFinishDownload(url, packageFile("warm"), 0);
    }
    EXPECT_TRUE(panel->downloads.empty());
    EXPECT_FALSE(ui::ProgressHUD::isVisible()) << "a download of no entry is not the user's";
    // An address that was not found leaves no trace in the cache either.
    EXPECT_TRUE(model->map().empty());
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
    EXPECT_EQ(sentCount(), 0u);
    for (const auto& entry : model->filterData())
        EXPECT_FALSE(entry.downloadStatus) << entry.packageID;
}

TEST_F(FilterSettingModelTest, OfflineATapOnAMissingPackageOnlyShowsTheToast) {
    auto model = makeModel();
    setReachable(false);
    // The package is neither on disk nor can it be fetched, so the tap has to stop before the
    // downloader is asked.
    tapFilter(*model, kWarm);
    ASSERT_TRUE(ui::ProgressHUD::current());
    EXPECT_TRUE(ui::ProgressHUD::isVisible());
    EXPECT_EQ(ui::ProgressHUD::current()->status(),
              foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
    EXPECT_TRUE(downloader->requested().empty());
    // The entry is not marked as failed, so once the network is back a tap works as on a fresh
    // entry.
    EXPECT_TRUE(panel->downloads.empty());
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
    EXPECT_EQ(sentCount(), 0u);
    EXPECT_TRUE(panel->log.empty());
}

TEST_F(FilterSettingModelTest, APackageThatGivesNoLookupTableIsMarkedFailedAndFetchedAgain) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"not an image once deciphered", std::string(20000, '\x5a')},
        {"an image that is no 512 × 512 table", smallPng()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model takes the panel and downloader when it is created, so both are replaced before
        // makeModel() to start the case with empty records.
        downloader = std::make_shared<materials::FakeMaterialDownloader>();
        panel = std::make_shared<RecordingPanel>();
        fs::remove_all(core::FileManager::documentsDirectory());
        // The unusable file is in place before the tap, so the model finds a local package and
        // learns only on reading it that it gives no table.
        putPackage("warm", c.bytes);
        auto model = makeModel();
        tapFilter(*model, kWarm);
        EXPECT_EQ(model->filterData()[kWarm].downloadStatus, DownloadStatus::downloadFailed);
        ASSERT_EQ(panel->downloads.size(), 1u);
        EXPECT_EQ(panel->downloads[0].status, DownloadStatus::downloadFailed);
        EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
        EXPECT_EQ(sentCount(), 0u);
        // The first tap ends with the failed mark and does not start a download by itself.
        EXPECT_TRUE(downloader->requested().empty());

        // The failed mark sends this tap to the downloader, not back to the file that was already
        // found unusable.
        tapFilter(*model, kWarm);
        EXPECT_EQ(downloader->requested(), std::vector<std::string>{packageURL("warm")});
        // A good copy arriving is applied.
        downloader->finish(tableBytes());
        EXPECT_EQ(model->filterSelectedIndexPath().row(), kWarm);
        ASSERT_EQ(sentCount(), 1u);
        ASSERT_TRUE(lastSent().filter && lastSent().filter->filterTableURL);
        // The good copy has replaced the bad one, so the table now holds the right bytes.
        EXPECT_EQ(readBytes(lastSent().filter->filterTableURL->path()), tableBytes());
    }
}

TEST_F(FilterSettingModelTest, OnlyTheNetworkComingBackReloadsTheFilterStrip) {
    auto model = makeModel();
    struct Case {
        const char* name;
        core::Notification::UserInfo info;
        bool reloads;
    };
    // Only a change from false to true counts, and both values must be present as real Booleans;
    // the integers 0 and 1 are not converted.
    const std::vector<Case> cases{
        {"unreachable to reachable", {{"old", false}, {"new", true}}, true},
        {"reachable to unreachable", {{"old", true}, {"new", false}}, false},
        {"unreachable to unreachable", {{"old", false}, {"new", false}}, false},
        {"reachable to reachable", {{"old", true}, {"new", true}}, false},
        {"no old value", {{"new", true}}, false},
        {"no values", {}, false},
        {"numbers, not Booleans", {{"old", 0}, {"new", 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel->log.clear();
        core::NotificationCenter::defaultCenter().post("NetworkReachableChanged", c.info);
        // The log is read right after posting, without running the loop, so the model has to react
        // within the call.
        EXPECT_EQ(panel->log,
                  c.reloads ? std::vector<std::string>{"reloadFilters"} : std::vector<std::string>{});
    }
    // The real reachability watch, and a sheet that is gone.
    panel->log.clear();
    setReachable(false);
    setReachable(true);
    // Going offline adds nothing and coming back adds one reload, so two switches leave a single
    // entry.
    EXPECT_EQ(panel->log, std::vector<std::string>{"reloadFilters"});
    std::weak_ptr<RecordingPanel> weak = panel;
    // Drops the fixture's own reference. The model is still alive and still gets the notification,
    // and it must not have kept the panel alive.
    panel.reset();
    core::NotificationCenter::defaultCenter().post("NetworkReachableChanged",
                                                   {{"old", false}, {"new", true}});
    EXPECT_TRUE(weak.expired());
}

TEST_F(FilterSettingModelTest, TappingTheSelectedFilterAtFullStrengthDoesNothingElseItReselects) {
    auto model = makeModel();
    tapFilter(*model, kSepia);
    ASSERT_EQ(sentCount(), 1u);
    panel->log.clear();
    // Same row and already at full strength, so there is nothing to send or redraw.
    tapFilter(*model, kSepia);
    EXPECT_EQ(sentCount(), 1u);
    EXPECT_TRUE(panel->log.empty());

    // At half strength the same tap is no longer a repeat: below it selects the filter again and
    // brings it back to 1.0.
    model->filterIntensityChanged(0.5);
    ASSERT_EQ(sentCount(), 2u);
    EXPECT_EQ(lastSent().filter->filterIntensity, 0.5);
    tapAdjust(*model, kWarmth);
    model->adjustValueChanged(0.4);
    ASSERT_EQ(sentCount(), 3u);
    ASSERT_TRUE(lastSent().adjust);
    EXPECT_EQ(lastSent().adjust->warmth, 0.4);

    panel->log.clear();
    tapFilter(*model, kSepia);
    ASSERT_EQ(sentCount(), 4u);
    EXPECT_EQ(lastSent().filter->filterIntensity, 1.0);
    EXPECT_FALSE(lastSent().adjust) << "the adjustments are taken off the layer";
    EXPECT_EQ(model->adjustData(), makeDefaultAdjustItems()) << "no row stays selected or moved";
    EXPECT_FALSE(model->adjustSelectedIndexPath());
    EXPECT_EQ(panel->adjustOffset, 0);
    EXPECT_EQ(panel->adjustSliderHidden, true);
    EXPECT_EQ(panel->resetHidden, true);
    // The order matters to the panel: the adjust strip is put back first, then the filter strip is
    // reloaded and scrolled to row 2, and a layout follows each part.
    EXPECT_EQ(panel->log,
              (std::vector<std::string>{"layout", "reloadAdjust", "reloadAdjusts", "scrollAdjusts 0",
                                        "reloadFilters", "scrollFilters 2 animated", "layout"}));

    // Another filter with no adjustments in effect: the same, and the layer gets no adjustments either.
    tapFilter(*model, kPlain);
    ASSERT_EQ(sentCount(), 5u);
    EXPECT_EQ(lastSent().filter->id, "plain");
    // The short name comes from the entry's GPUImageMonochromeFilter.
    EXPECT_EQ(lastSent().filter->filterName, "monochrome");
    EXPECT_FALSE(lastSent().adjust);
}

TEST_F(FilterSettingModelTest, TheIntensitySliderAndStripOffsetFollowTheEntry) {
    auto model = makeModel();
    struct Step {
        int row;
        bool sliderHidden;
        double offset;
        double sliderDefault;
    };
    // "none" centres the strip; an entry that is not adjustable hides the slider but keeps the offset;
    // an entry without the key is adjustable.
    const std::vector<Step> steps{
        {kSepia, false, 21, 1.0}, {kFixed, true, 21, 0}, {kPlain, false, 21, 1.0},
        {0, true, 0, 0},          {kFixed, true, 0, 0},  {kSepia, false, 21, 1.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        // Cleared so that a value left over from the previous step cannot satisfy the check below.
        panel->filterSliderEnabled.reset();
        tapFilter(*model, step.row);
        EXPECT_EQ(model->filterSelectedIndexPath().row(), step.row);
        EXPECT_EQ(panel->filterSliderHidden, step.sliderHidden);
        EXPECT_EQ(panel->filterOffset, step.offset);
        EXPECT_EQ(panel->filterSliderDefault, step.sliderDefault);
        if (!step.sliderHidden) {
            EXPECT_EQ(panel->filterSliderEnabled, true);
        }
        // Adds up the flags of all rows, which catches an old selection that was not taken back.
        int selected = 0;
        for (const auto& entry : model->filterData())
            selected += entry.isSelected.value_or(false);
        EXPECT_EQ(selected, 1);
    }
    // Outside the list nothing happens.
    const auto sent = sentCount();
    // The list has seven rows, so 40 lies behind its end and -1 before its start.
    tapFilter(*model, 40);
    tapFilter(*model, -1);
    EXPECT_EQ(model->filterSelectedIndexPath().row(), kSepia);
    EXPECT_EQ(sentCount(), sent);
}

TEST_F(FilterSettingModelTest, AnAdjustmentCountsOnlyBeyondAHundredthOfItsSpan) {
    auto model = makeModel();
    // Without a chosen row there is nowhere to put the value, so it is dropped.
    model->adjustValueChanged(0.5);
    EXPECT_EQ(sentCount(), 0u) << "no row selected";

    tapAdjust(*model, kBrightness);
    ASSERT_TRUE(panel->adjustSliderFor);
    EXPECT_EQ(panel->adjustSliderFor->type, AdjustType::brightness);
    EXPECT_EQ(sentCount(), 0u) << "choosing a row changes nothing";

    // Too small to count as a change: the layer is still told, but it gets no adjustments, and the
    // row stays unmarked.
    model->adjustValueChanged(0.01);
    ASSERT_EQ(sentCount(), 1u);
    EXPECT_FALSE(lastSent().filter);
    EXPECT_FALSE(lastSent().adjust);
    EXPECT_EQ(panel->changedMarks.back(), std::make_pair(ui::IndexPath::forRow(kBrightness, 0), false));
    EXPECT_EQ(panel->resetHidden, true);
    EXPECT_FALSE(model->currentAdjust());

    model->adjustValueChanged(0.03);
    ASSERT_EQ(sentCount(), 2u);
    ASSERT_TRUE(lastSent().adjust);
    // Starts from the record's defaults, whose two tints are the reverse of those in the rows, so
    // both must be set to match what the model builds from its rows.
    AdjustParams expected;
    expected.brightness = 0.03;
    // The default rows carry the neutral tints of the tint row.
    expected.shadowsTint = {0, "000000"};
    expected.highlightsTint = {0, "FFFFFF"};
    EXPECT_EQ(*lastSent().adjust, expected);
    EXPECT_EQ(panel->changedMarks.back(), std::make_pair(ui::IndexPath::forRow(kBrightness, 0), true));
    EXPECT_EQ(panel->resetHidden, false);
    // The row keeps the exact value that was set.
    EXPECT_EQ(model->adjustData()[kBrightness].value, 0.03);
}

TEST_F(FilterSettingModelTest, TheTintRowOpensTheTintPanelAndItsTintsReachTheLayer) {
    auto model = makeModel();
    tapAdjust(*model, kWarmth);
    EXPECT_FALSE(panel->tintSettingFor);
    EXPECT_EQ(panel->log.back(), "scrollAdjusts 2") << "the first choice does not animate";
    tapAdjust(*model, kTint);
    ASSERT_TRUE(panel->tintSettingFor);
    EXPECT_EQ(panel->tintSettingFor->type, AdjustType::tint);
    // The panel is told which row was chosen before, so that it can return there when the tint
    // panel closes.
    EXPECT_EQ(panel->tintPrevious, ui::IndexPath::forRow(kWarmth, 0));
    ASSERT_TRUE(panel->adjustSliderFor);
    EXPECT_EQ(panel->adjustSliderFor->type, AdjustType::tint);
    // There was a selection to move from this time, so the strip scrolls with animation.
    EXPECT_EQ(panel->log.back(), "scrollAdjusts 7 animated");
    EXPECT_EQ(model->adjustData()[kTint].isSelected, true);
    EXPECT_EQ(model->adjustData()[kWarmth].isSelected, false);

    // Closing the sub-panel goes back to the row before, not animated.
    model->selectAdjust(ui::IndexPath::forRow(kWarmth, 0), false);
    EXPECT_EQ(panel->log.back(), "scrollAdjusts 2");

    // A copy: the change reaches the model only through updateTint().
    AdjustModel tint = model->adjustData()[kTint];
    tint.shadow = {0.5, "336699"};
    // The warmth row is the selected one at this point, so the update has to find the tint row by
    // itself and not use the selection.
    model->updateTint(tint);
    ASSERT_TRUE(lastSent().adjust);
    EXPECT_EQ(lastSent().adjust->shadowsTint, (ColorTint{0.5, "336699"}));
    EXPECT_EQ(lastSent().adjust->highlightsTint, (ColorTint{0, "FFFFFF"}));
    EXPECT_EQ(panel->changedMarks.back(), std::make_pair(ui::IndexPath::forRow(kTint, 0), true));
    EXPECT_EQ(panel->resetHidden, false);
    EXPECT_EQ(panel->compareHidden, false);

    // No value means back to the neutral tints. As no other row was moved, the layer is then told
    // that there are no adjustments at all.
    model->updateTint(std::nullopt);
    EXPECT_EQ(model->adjustData()[kTint].shadow, (ColorTint{0, "000000"}));
    EXPECT_EQ(model->adjustData()[kTint].highlight, (ColorTint{0, "FFFFFF"}));
    EXPECT_FALSE(lastSent().adjust);
    EXPECT_EQ(panel->changedMarks.back(), std::make_pair(ui::IndexPath::forRow(kTint, 0), false));
    EXPECT_EQ(panel->resetHidden, true);
    EXPECT_EQ(panel->compareHidden, true);

    // No row: the strip and slider go back.
    model->selectAdjust(std::nullopt);
    // Dropping the selection hides the slider and centres the strip, and the panel is handed an
    // empty selection.
    EXPECT_EQ(panel->adjustSliderHidden, true);
    EXPECT_EQ(panel->adjustOffset, 0);
    EXPECT_FALSE(panel->reloadedAdjustSelection);
    EXPECT_FALSE(model->adjustSelectedIndexPath());
    for (const auto& item : model->adjustData())
        EXPECT_FALSE(item.isSelected);
}

TEST_F(FilterSettingModelTest, ResetKeepsTheSelectedRowAndSendsTheFilterAlone) {
    auto model = makeModel();
    tapFilter(*model, kSepia);
    tapAdjust(*model, kContrast);
    model->adjustValueChanged(1.2);
    ASSERT_TRUE(lastSent().adjust);

    // Passing false means that the layer hears of it. The values go back to their defaults, but
    // the chosen row stays chosen.
    model->resetAdjust(false);
    EXPECT_EQ(model->adjustSelectedIndexPath(), ui::IndexPath::forRow(kContrast, 0));
    EXPECT_EQ(model->adjustData()[kContrast].isSelected, true);
    EXPECT_EQ(model->adjustData()[kContrast].value, 1.0);
    // The panel gets the selected row again with its default value, so that the slider moves back
    // along with it.
    ASSERT_TRUE(panel->reloadedAdjustSelection);
    EXPECT_EQ(panel->reloadedAdjustSelection->type, AdjustType::contrast);
    EXPECT_EQ(panel->reloadedAdjustSelection->value, 1.0);
    EXPECT_EQ(panel->resetHidden, true);
    // The two buttons follow different rules: reset looks at the adjustments alone, compare also
    // at the filter.
    EXPECT_EQ(panel->compareHidden, false) << "sepia is still in effect";
    ASSERT_TRUE(lastSent().filter);
    EXPECT_EQ(lastSent().filter->id, "sepia");
    EXPECT_FALSE(lastSent().adjust);

    // Silently: nothing goes to the layer.
    model->adjustValueChanged(1.2);
    // Counted after the change to 1.2, which sent a message of its own, so any increase below
    // could come only from the silent reset.
    const auto sent = sentCount();
    model->resetAdjust(true);
    EXPECT_EQ(sentCount(), sent);
    EXPECT_FALSE(model->isAdjustChanged());
}

TEST_F(FilterSettingModelTest, TheCompareButtonShowsOnlyWhileSomethingIsInEffect) {
    auto model = makeModel();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool hidden;
    };
    // Each step builds on the state the one before left behind, so their order cannot be changed
    // freely.
    const std::vector<Step> steps{
        {"an adjustment",
         [&] {
             tapAdjust(*model, kBrightness);
             model->adjustValueChanged(0.5);
         },
         false},
        {"its reset", [&] { model->resetAdjust(false); }, true},
        {"a filter", [&] { tapFilter(*model, kSepia); }, false},
        {"intensity 0", [&] { model->filterIntensityChanged(0); }, true},
        {"an adjustment at intensity 0",
         [&] {
             // The filter tap cleared the adjust selection.
             tapAdjust(*model, kBrightness);
             // The filter at intensity 0 shows nothing, but the adjustment alone is enough for the
             // button to appear.
             model->adjustValueChanged(-0.5);
         },
         false},
        {"the adjustment back", [&] { model->adjustValueChanged(0); }, true},
        {"intensity 0.3", [&] { model->filterIntensityChanged(0.3); }, false},
        {"a tint",
         [&] {
             AdjustModel tint;
             tint.shadow = {0.2, "FF0000"};
             model->updateTint(tint);
         },
         false},
        {"none", [&] { tapFilter(*model, 0); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step has to report the button's state itself; an old value that happens to be right
        // does not count.
        panel->compareHidden.reset();
        step.change();
        EXPECT_EQ(panel->compareHidden, step.hidden);
    }
}

TEST_F(FilterSettingModelTest, LoadingShowsTheLayersValuesAndSendsNothing) {
    {
        SCOPED_TRACE("both none");
        // Every block makes its own model but shares the panel, so the recorded messages carry
        // over from one block to the next.
        auto model = makeModel();
        model->loadSetting(std::nullopt, std::nullopt);
        EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
        EXPECT_EQ(model->filterIntensity(), 1.0);
        EXPECT_EQ(model->adjustData(), makeDefaultAdjustItems());
        EXPECT_EQ(panel->compareHidden, true);
        EXPECT_EQ(panel->resetHidden, true);
        EXPECT_EQ(sentCount(), 0u);
    }
    {
        SCOPED_TRACE("a listed filter with adjustments");
        auto model = makeModel();
        AdjustParams adjust;
        adjust.contrast = 1.2;
        adjust.shadowsTint = {0.3, "00FF00"};
        model->loadSetting(EditFilter{"sepia", "Sepia", 0.6, "sepia", std::nullopt}, adjust);
        EXPECT_EQ(model->filterSelectedIndexPath().row(), kSepia);
        EXPECT_EQ(model->filterIntensity(), 0.6);
        // The slider's starting point is the loaded intensity, not the 1.0 that a tap would give.
        EXPECT_EQ(panel->filterSliderDefault, 0.6);
        EXPECT_EQ(model->adjustData()[kContrast].value, 1.2);
        EXPECT_EQ(model->adjustData()[kTint].shadow, (ColorTint{0.3, "00FF00"}));
        // The record's tints go into the tint row and come back unchanged, including the highlight
        // default that is not the row's own neutral colour.
        EXPECT_EQ(model->currentAdjust(), adjust);
        EXPECT_EQ(panel->resetHidden, false);
        EXPECT_EQ(panel->compareHidden, false);
        EXPECT_EQ(sentCount(), 0u);
        // The panel's next change sends its whole selection.
        model->filterIntensityChanged(0.7);
        ASSERT_EQ(sentCount(), 1u);
        EXPECT_EQ(lastSent().filter->filterIntensity, 0.7);
        // Loading sent nothing, so the first real change must carry the loaded adjustments too, or
        // the layer would lose them.
        EXPECT_EQ(lastSent().adjust, adjust);
    }
    {
        SCOPED_TRACE("a template's filter after another entry was chosen");
        auto model = makeModel();
        tapFilter(*model, kSepia);
        tapAdjust(*model, kContrast);
        const auto sent = sentCount();
        // Entries are matched by id. "tpl-17" is not in the list, so row 0 is selected even though
        // the effect name is that of the sepia entry.
        model->loadSetting(EditFilter{"tpl-17", std::nullopt, 0.8, "sepia", std::nullopt}, std::nullopt);
        EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
        EXPECT_EQ(model->filterIntensity(), 1.0);
        EXPECT_EQ(sentCount(), sent) << "the layer keeps its filter";
        // The button follows the filter that was passed in, not the row shown in the strip, which
        // stands at no filter.
        EXPECT_EQ(panel->compareHidden, false) << "a filter was given";
        // The selected adjust row stays, at its neutral value.
        EXPECT_EQ(model->adjustSelectedIndexPath(), ui::IndexPath::forRow(kContrast, 0));
        ASSERT_TRUE(panel->reloadedAdjustSelection);
        EXPECT_EQ(panel->reloadedAdjustSelection->value, 1.0);
    }
}

TEST_F(FilterSettingModelTest, ASheetThatIsGoneIsNeitherCalledNorItsLayerTold) {
    auto model = makeModel();
    // Holds the layer on its own, so its records can still be read after the panel is gone.
    auto layer = panel->layer;
    panel.reset();
    // The model does not own its panel, so letting go of the fixture's reference is enough to end
    // it.
    EXPECT_FALSE(model->view());
    // Goes through the main ways of changing the model, each of which has to cope with a panel
    // that no longer exists.
    tapFilter(*model, kSepia);
    tapAdjust(*model, kTint);
    model->adjustValueChanged(0.5);
    model->updateTint(std::nullopt);
    model->resetAdjust(false);
    model->loadSetting(std::nullopt, std::nullopt);
    EXPECT_TRUE(layer->sent.empty());
    // The model itself still follows.
    EXPECT_EQ(model->filterSelectedIndexPath().row(), 0);
    // The tint row chosen above is still selected, since neither the reset nor the loading takes
    // the adjust selection away.
    EXPECT_EQ(model->adjustSelectedIndexPath(), ui::IndexPath::forRow(kTint, 0));
}

} // namespace
} // namespace panels
