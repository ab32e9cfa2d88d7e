// The background sheet's picture rows against a resource host on the loopback: the list it reads and
// fetches, the headers, and pictures on the device, downloaded, refused or damaged. The scripted
// downloader stands in only where a test must order the downloads' events.
#include <panels/BackgroundSettingSectionHeader.h>
#include <panels/BackgroundSettingsNetworkCell.h>
#include <panels/BackgroundSettingsView.h>
#include <panels/Interfaces.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/testing/EncipheredMaterial.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/FilePath.h>
#include <foundation/ImageNameAssociation.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/ProgramConfig.h>
#include <foundation/testing/ResourceHost.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>
#include <testkit/ZipWriter.h>

#include <net/HttpClient.h>
#include <net/HttpProgress.h>
#include <ui/CollectionView.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/URL.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace panels {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ui::IndexPath;

// Lives at namespace scope, so it exists before a fixture is built. The archives of packageOf, the
// language defaults and the fake downloader's fixture folder are written under it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The whole path, as requests() is asked about it. serve() gets it without the leading "/res/",
// which is five characters, so substr(5) hands over "corvane/bg/ios_bg_packs.json".
const std::string kListPath = "/res/corvane/bg/ios_bg_packs.json";
constexpr double kScreenHeight = 844;

// The resource host under "/res/": each path answers its replies in turn (the last one repeats);
// anything else is 404.
using foundation::testing::ResourceHost;

using foundation::testing::setReachable;

// A category of `count` pictures under "b/<id>/".
Json category(const std::string& id, std::optional<std::string> english, int count) {
    Json titles = Json::object();
    // Without an English title the key is left out altogether rather than set to an empty string.
    // That is the case in which a picture is named by its digit alone.
    if (english)
        titles["en"] = {{"title", *english}};
    // Stored under "zh_CN", while the header test chooses the language "zh-Hans" and still expects
    // this title.
    titles["zh_CN"] = {{"title", "背景 " + id}};
    Json items = Json::array();
    // File names count from 1 and collection view items from 0, so item 2 of a row is icon_3.png
    // and bg_3.zip.
    for (int i = 1; i <= count; ++i)
        items.push_back({{"iconURL", "b/" + id + "/icon_" + std::to_string(i) + ".png"},
                         {"packageURL", "b/" + id + "/bg_" + std::to_string(i) + ".zip"},
                         {"encrypted", true}});
    return {{"titleMap", titles}, {"items", items}};
}

Json list(std::vector<Json> categories) {
    return {{"version", 2}, {"category", std::move(categories)}};
}

// Paper (4 pictures), then Waves without an English title (4).
Json twoCategories() {
    // Section 0 of the sheet holds the colours, so Paper is section 1 and Waves section 2 in the
    // index paths below.
    return list({category("paper", "Paper", 4), category("waves", std::nullopt, 4)});
}

// The sheet builds its rows from this file when it opens, and a good reply from the host replaces
// it for the next sheet.
fs::path localList() {
    return fs::path(foundation::FilePath::configurePath()) / "background.json";
}

// The assertion returns from this helper only. A test goes on after a failed write, though it is
// already marked as failed.
void writeLocalList(const Json& document) {
    ASSERT_TRUE(core::FileManager::writeAtomically(localList(), document.dump()));
}

// A picture of noise, large enough that both enciphered regions of its file matter; with `holes`, its
// left half is transparent.
constexpr int kSide = 90;

// The same seed gives the same pixels each time, so a test can serve picture(n) and later build it
// again to compare with what the sheet hands over. Different seeds tell one picture from another.
std::shared_ptr<gfx::Image> picture(unsigned seed, bool holes = false) {
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Unsigned arithmetic wraps, so large products are well defined. For pixel (0, 0) with
            // seed 1, h is 83492791, or 0x4F9FFB7, which gives red 183 (0xB7), green 255 (0xFF)
            // and blue 249 (0xF9).
            const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
            // Four bytes a pixel and 90 pixels a row with no padding: pixel (2, 1) starts at byte
            // (1 * 90 + 2) * 4 = 368.
            auto* out = pixels.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
            const bool clear = holes && x < kSide / 2;
            out[0] = clear ? 0 : std::uint8_t(h & 0xff);
            out[1] = clear ? 0 : std::uint8_t((h >> 8) & 0xff);
            out[2] = clear ? 0 : std::uint8_t((h >> 16) & 0xff);
            out[3] = clear ? 0 : 255;
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, kSide, kSide, pixels);
}

// Uses EXPECT because gtest's fatal assertions cannot be used in a function that returns a value.
// A failed encoding yields an empty string and a failed test.
std::string png(const gfx::Image& image) {
    auto encoded = gfx::ImageEncoder::png(image);
    EXPECT_TRUE(encoded);
    return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

// A package as the host serves it: a ZIP archive holding the enciphered `plain`.
std::string packageOf(const std::string& plain) {
    // Each call overwrites the same file. That does no harm, because the bytes are read back
    // before returning and callers keep only the string.
    const auto file = s_home / "package.zip";
    testkit::writeZip(file, {{"picture.png", materials::fixtures::encipherHead(plain)}});
    auto bytes = core::FileManager::readFile(file);
    EXPECT_TRUE(bytes);
    return bytes.value_or("");
}

std::string package(unsigned seed) {
    const auto plain = png(*picture(seed));
    // The raw pixels take 90 * 90 * 4 = 32400 bytes, and noise compresses badly, so the PNG stays
    // well above the limit. A smaller kSide or a smoother pattern could drop below it, and the
    // tests would then prove less.
    EXPECT_GT(plain.size(), 9216u) << "both enciphered regions must be in the picture";
    return packageOf(plain);
}

// Downloaded packages keep the relative path of their packageURL below the documents folder, so
// the same string serves for the host's path and the device's.
fs::path stored(const std::string& path) {
    return core::FileManager::documentsDirectory() / path;
}

// Puts a package where a finished download would leave it, still enciphered. The folder has to be
// made first, because the fixture's constructor removes "b".
void storePackage(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(core::FileManager::createDirectory(stored(path).parent_path()));
    ASSERT_TRUE(core::FileManager::writeAtomically(stored(path), bytes));
}

std::vector<std::uint8_t> rgba(const gfx::Image& image) {
    auto straight = image.converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> out;
    // Copies row by row and takes only width * 4 bytes of each, so padding at the end of a row
    // cannot make two equal pictures differ.
    for (int y = 0; y < straight->pixelHeight(); ++y)
        out.insert(out.end(), straight->row(y), straight->row(y) + straight->pixelWidth() * 4);
    return out;
}

// Each test gets a fresh fixture with its own resource host, a root view the size of the screen
// and at most one sheet in it. The helpers act on the sheet opened last, and the sheet's callbacks
// collect what it hands over in applied and edited. Standard defaults, the documents folder, the
// HUD and the language outlive a test, so the constructor sets up those a test depends on and the
// destructor puts back what would leak into the next one.
class BackgroundDownloadsTest : public testkit::ScreenTest {
protected:
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach.
        // Its failed remote fetch points the resource host at the fallback: let that land before the
        // tests point it at their own host.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    BackgroundDownloadsTest() {
        registerInterfaces();
        setLanguage("en");
        pointAtHost();
        // The list's copy and the packages of an earlier test would otherwise still be on disk,
        // and a picture meant to be missing would be applied without a download.
        fs::remove(localList());
        fs::remove_all(core::FileManager::documentsDirectory() / "b");
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, kScreenHeight});
        window().setRootView(root);
    }
    ~BackgroundDownloadsTest() override {
        // Cleared first, since the HUD is shared and a message left over could satisfy the next
        // test's toast check.
        ui::ProgressHUD::dismiss();
        // A transfer still running would end against the next test's host.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        settle();
        setReachable(true);
        // LanguageUtil was given the address of languageDefaults, a member that is destroyed right
        // after this body, so the pointer has to be taken back here.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
    }

    // May be called several times in a test. The reset comes last, once the new value is stored
    // and the defaults are in place.
    void setLanguage(const char* language) {
        languageDefaults.setString("kUserLanguage", language);
        foundation::LanguageUtil::setUserDefaults(&languageDefaults);
        foundation::LanguageUtil::reset();
    }
    // A failed download points the app at another host; the tests keep theirs.
    void pointAtHost() { core::UserDefaults::standard().setString("kResourceHost", host.url("/res/")); }

    // A sheet at its lowest height, or at its highest with `expanded`.
    std::shared_ptr<BackgroundSettingsView>
    open(std::shared_ptr<materials::MaterialDownloading> downloads = {}, bool expanded = false) {
        // Opens a new sheet in place of the former one and leaves it laid out, so that its cells
        // can be asked for at once. Without downloads it keeps its own downloader and talks to the
        // host. A scripted one is set before the sheet enters the view tree.
        auto sheet = ui::make<BackgroundSettingsView>();
        if (downloads)
            sheet->setDownloader(std::move(downloads));
        const double height = expanded ? sheet->maxHeight() : BackgroundSettingsView::kMinimumHeight;
        // The bottom edge stays at 844 whatever the height, so a taller sheet reaches further up
        // the screen.
        sheet->setFrame({0, kScreenHeight - height, 390, height});
        sheet->maxY = kScreenHeight;
        sheet->backgroundChanged = [this](BackgroundSettingsView&, std::shared_ptr<gfx::Image> image,
                                          std::optional<ColorModel> color) {
            // Swatches come with a colour; pictures without.
            if (!color)
                applied.push_back(image);
        };
        // Called when the picture already selected is tapped again, in place of applying it a
        // second time.
        sheet->shouldEditImage = [this](BackgroundSettingsView&, std::shared_ptr<gfx::Image> image) {
            edited.push_back(std::move(image));
        };
        // Null on a test's first open. Later the former sheet leaves the tree, so that a tap
        // cannot land on it.
        if (panel)
            panel->removeFromSuperview();
        panel = sheet;
        root->addSubview(sheet);
        // The sheet is in the window by now. One turn of the run loop and a forced layout then
        // create the visible cells.
        runTurns(1);
        sheet->collectionView->layoutIfNeeded();
        return sheet;
    }
    // Null when the item is off screen or is not a picture cell. The pointer is borrowed from the
    // collection view, so tests ask again after a step that may reload or scroll the rows.
    BackgroundSettingsNetworkCell* cell(IndexPath indexPath) {
        panel->collectionView->layoutIfNeeded();
        return dynamic_cast<BackgroundSettingsNetworkCell*>(panel->collectionView->cellForItem(indexPath));
    }
    void tapItem(IndexPath indexPath) {
        // An item that is scrolled out of view has no cell to tap.
        panel->collectionView->scrollToItem(indexPath, ui::CollectionView::Top, false);
        auto* shown = cell(indexPath);
        ASSERT_NE(shown, nullptr) << indexPath.section << "/" << indexPath.item;
        tap(*shown);
        runTurns(2);
    }
    std::string header(int section) {
        panel->collectionView->scrollToItem({section, 0}, ui::CollectionView::Top, false);
        panel->collectionView->layoutIfNeeded();
        auto* view = dynamic_cast<BackgroundSettingSectionHeader*>(panel->collectionView->supplementaryView(
            ui::CollectionView::elementKindSectionHeader, {section, 0}));
        // A missing header gets a text of its own, because an empty string is a valid result: a
        // category without a title in the user's language.
        return view ? view->titleLabel()->text() : "<no header " + std::to_string(section) + ">";
    }
    static bool ringShown(BackgroundSettingsNetworkCell& shown) {
        return !shown.progressShapeLayer()->isHidden();
    }
    // Checks the flag, the visibility and the picture together, since the same badge view also
    // carries the ordinary download mark.
    static bool tryAgainShown(BackgroundSettingsNetworkCell& shown) {
        return shown.shouldTryAgain && !shown.statusImageView()->isHidden() &&
               shown.statusImageView()->image() == ui::ImageAssets::named("bg_redownload");
    }
    // Compares with the text looked up by key, so the check holds in whichever language the test
    // has set.
    static bool toastShown() {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud &&
               hud->status() == foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
    }
    // Returns almost at once when no transfer is running, so a test that depends on a particular
    // request first waits for the host to have seen it. The two extra turns let the completions
    // reach the sheet.
    void waitForTransfers() {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        runTurns(2);
    }
    // The first swatch, chosen so that a selection is there to keep.
    void chooseSwatch() {
        const IndexPath swatch{0, 3};
        panel->collectionView->scrollToItem(swatch, ui::CollectionView::Top, false);
        panel->collectionView->layoutIfNeeded();
        auto* shown = panel->collectionView->cellForItem(swatch);
        ASSERT_NE(shown, nullptr);
        tap(*shown);
        settle();
        // Tests that use this later check that a failure keeps the selection, which means nothing
        // unless the swatch really was selected.
        ASSERT_EQ(panel->selectedIndexPath(), swatch);
    }

    // Request counts start from zero with each test, but they add up over the cases of a loop
    // inside one.
    ResourceHost host;
    // Separate from the standard defaults, so changing the language leaves the resource host's
    // setting alone.
    core::UserDefaults languageDefaults{s_home / "language-defaults.json"};
    std::shared_ptr<ui::View> root;
    // The sheet opened last, which cell(), tapItem(), header() and chooseSwatch() work on.
    std::shared_ptr<BackgroundSettingsView> panel;
    // Pictures the sheet set as background, in order. A null picture would be recorded too, so
    // tests check the entry as well as the count.
    std::vector<std::shared_ptr<gfx::Image>> applied;
    std::vector<std::shared_ptr<gfx::Image>> edited;
};

TEST_F(BackgroundDownloadsTest, RowsFollowTheListsCategoriesAndItsCopies) {
    struct Case {
        const char* name;
        std::optional<std::string> local;
        std::vector<int> items;
    };
    const std::vector<Case> cases{
        {"a category without items gives an empty row",
         list({category("paper", "Paper", 3), Json{{"titleMap", Json::object()}}}).dump(),
         {3, 0}},
        {"a document without categories gives the colours only", R"({"version": 4})", {}},
        {"an empty category list", R"({"category": []})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(core::FileManager::writeAtomically(localList(), *c.local));
        // Opening also asks the host for a list. None is served in this test, so the 404 leaves
        // the copy on disk as the case wrote it.
        auto sheet = open();
        auto& rows = *sheet->collectionView;
        // The colours add one section in front: counts {3, 0} mean three sections, the last of
        // them present but empty.
        ASSERT_EQ(rows.numberOfSections(), int(c.items.size()) + 1);
        EXPECT_EQ(rows.numberOfItems(0), int(sheet->colors.size()));
        for (std::size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(rows.numberOfItems(int(i) + 1), c.items[i]);
    }

    // No usable copy of its own: the app's list, whose every picture has a thumbnail and a package.
    for (const char* damaged : {"", "[1, 2]", R"({"category": [{"items": [{"orderInTab": "first"}]}]})"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(core::FileManager::writeAtomically(localList(), damaged));
        auto sheet = open();
        ASSERT_TRUE(sheet->cutoutBGData && sheet->cutoutBGData->category);
        // The colours and at least two categories. The bound is loose so that the app's own list
        // can grow without breaking the test.
        EXPECT_GE(sheet->collectionView->numberOfSections(), 3);
        for (const auto& entries : *sheet->cutoutBGData->category) {
            ASSERT_TRUE(entries.items);
            EXPECT_FALSE(entries.items->empty());
            for (const auto& entry : *entries.items)
                EXPECT_TRUE(entry.iconURL && entry.packageURL);
        }
    }
}

TEST_F(BackgroundDownloadsTest, HeadersShowTheTitleInTheUsersLanguageOrNothing) {
    // The second category has only a German title and no pictures, so its header has to appear
    // over an empty row.
    writeLocalList(list({category("paper", "Paper", 2),
                         Json{{"titleMap", {{"de", {{"title", "Wellen"}}}}}, {"items", Json::array()}}}));
    struct Case {
        const char* language;
        std::string first;
        std::string second;
    };
    // There is no fallback between languages: French finds no title in either category and both
    // headers stay empty, although Paper has an English one.
    const std::vector<Case> cases{
        {"en", "Paper", ""}, {"zh-Hans", "背景 paper", ""}, {"de", "", "Wellen"}, {"fr", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the sheet is opened, so each case reads its titles through a new sheet.
        setLanguage(c.language);
        open(nullptr, true);
        EXPECT_EQ(header(1), c.first);
        EXPECT_EQ(header(2), c.second);
    }
}

TEST_F(BackgroundDownloadsTest, EachRowsTitleStartsOverItsFirstPicture) {
    writeLocalList(list({category("paper", "Paper", 4), category("waves", "Waves", 4)}));
    open(nullptr, true);
    for (int section : {1, 2}) {
        SCOPED_TRACE(section);
        ASSERT_EQ(header(section), section == 1 ? "Paper" : "Waves");
        // The cast needs no check here: header() has just scrolled this section into view, and its
        // text would have failed the assertion above had there been no header.
        auto* title = dynamic_cast<BackgroundSettingSectionHeader*>(
                          panel->collectionView->supplementaryView(
                              ui::CollectionView::elementKindSectionHeader, {section, 0}))
                          ->titleLabel()
                          .get();
        auto* first = cell({section, 0});
        ASSERT_NE(first, nullptr);
        // The label and the tile sit in different parents, so both are converted to window
        // coordinates before they are compared.
        const gfx::Rect label = title->convert(title->bounds(), nullptr);
        const gfx::Rect tile = first->convert(first->bounds(), nullptr);
        EXPECT_DOUBLE_EQ(label.minX(), tile.minX());
        EXPECT_LT(label.maxY(), tile.minY());
        // The sheet's frame is in the root's coordinates, which match the window's because the
        // root starts at (0, 0).
        EXPECT_LE(label.maxX(), panel->frame().maxX());
    }
}

TEST_F(BackgroundDownloadsTest, OpeningFetchesTheHostsListForTheNextSheetOnly) {
    writeLocalList(list({category("paper", "Paper", 2)}));
    host.serve(kListPath.substr(5), {{200, twoCategories().dump()}});
    auto first = open();
    // The colours and Paper, from the copy on disk. The host's list already has two categories at
    // this point.
    EXPECT_EQ(first->collectionView->numberOfSections(), 2);
    // Waiting for idle alone could pass before the fetch has begun, so the request has to be seen
    // first.
    ASSERT_TRUE(runUntil([&] { return host.requests(kListPath) == 1; }));
    waitForTransfers();
    // The fetched list is stored but must not rearrange the rows of a sheet that is already open.
    EXPECT_EQ(first->collectionView->numberOfSections(), 2);
    // Compares bytes, so the body is kept as it came. Building the document twice gives equal text
    // because the JSON library keeps object keys sorted.
    EXPECT_EQ(core::FileManager::readFile(localList()), twoCategories().dump());

    auto second = open(nullptr, true);
    EXPECT_EQ(second->collectionView->numberOfSections(), 3);
    EXPECT_EQ(header(1), "Paper");
    // The second sheet fetches too. That request has to be over before the count is read below, or
    // it would be taken for the first bad reply's.
    waitForTransfers();

    // An error, a page that is no list and a list of the wrong shape leave the copy as it was.
    const auto kept = core::FileManager::readFile(localList());
    int requests = host.requests(kListPath);
    // The 404 carries "{}", which is valid JSON, and a document without categories is otherwise
    // accepted. Its status has to be what refuses it.
    for (const auto& reply : std::vector<ResourceHost::Reply>{
             {404, "{}"}, {200, "<html>busy</html>"}, {200, "[1, 2]"}, {200, R"({"category": 5})"}}) {
        SCOPED_TRACE(reply.body);
        host.serve(kListPath.substr(5), {reply});
        open();
        ASSERT_TRUE(runUntil([&] { return host.requests(kListPath) == requests + 1; }));
        waitForTransfers();
        ++requests;
        EXPECT_EQ(core::FileManager::readFile(localList()), kept);
    }
}

TEST_F(BackgroundDownloadsTest, ThumbnailsComeFromTheResourceHost) {
    writeLocalList(twoCategories());
    // Thumbnails are plain PNG files, unlike the packages. The row's other icons are not served
    // and get a 404.
    host.serve("b/paper/icon_1.png", {{200, png(*picture(1))}});
    open();
    ASSERT_TRUE(runUntil([&] { return host.requests("b/paper/icon_1.png") == 1; }));
    waitForTransfers();
    // The picture is decoded off the main thread after its transfer ends.
    ASSERT_TRUE(runUntil([&] {
        // Asked for anew at each poll, since a layout in between may give the item another cell.
        auto* shown = cell({1, 0});
        return shown && shown->imageView()->image();
    }));
    auto* first = cell({1, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->imageView()->image()->pixelWidth(), kSide);
    // Having the thumbnail does not count as having the picture: the package is still missing, so
    // the badge stays.
    EXPECT_FALSE(first->isDownloaded);
    EXPECT_FALSE(first->statusImageView()->isHidden()) << "the download badge";
}

TEST_F(BackgroundDownloadsTest, AMissingPictureDownloadsWithARingAndIsAppliedNamedAndCollapsesTheSheet) {
    writeLocalList(twoCategories());
    struct Case {
        IndexPath item;
        std::string path;
        std::string name;
        unsigned seed;
    };
    // The English title and the position from 1; the digit alone without an English title.
    const std::vector<Case> cases{{{1, 2}, "b/paper/bg_3.zip", "Paper3", 3},
                                  {{2, 2}, "b/waves/bg_3.zip", "3", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applied.clear();
        const auto served = package(c.seed);
        host.serve(c.path, {{200, served}});
        // Opened at full height, so that the collapse after applying can be seen.
        auto sheet = open(nullptr, true);
        tapItem(c.item);
        // The ring shows at once, or the picture arrived already within the tap's turn.
        if (applied.empty()) {
            ASSERT_EQ(sheet->progressMap.count(c.item), 1u);
            EXPECT_GE(sheet->progressMap.at(c.item), BackgroundSettingsView::kStartedProgress);
        }
        ASSERT_TRUE(runUntil([&] { return !applied.empty(); }));
        // Lets the sheet's change of height finish before its frame is measured.
        settle();
        ASSERT_EQ(applied.size(), 1u);
        ASSERT_TRUE(applied[0]);
        // Equal pixels show that the whole way worked: download, unpacking, deciphering and
        // decoding.
        EXPECT_EQ(rgba(*applied[0]), rgba(*picture(c.seed)));
        EXPECT_EQ(foundation::imageNameAssociation().get(applied[0]), c.name);
        EXPECT_EQ(sheet->selectedImage, applied[0]);
        EXPECT_FALSE(sheet->selectedColor);
        EXPECT_EQ(sheet->selectedIndexPath(), c.item);
        EXPECT_TRUE(sheet->progressMap.empty());
        EXPECT_DOUBLE_EQ(sheet->frame().height(), BackgroundSettingsView::kMinimumHeight);
        auto* shown = cell(c.item);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->settingImageView()->isHidden()) << "drawn selected";
        EXPECT_FALSE(ringShown(*shown));
        EXPECT_TRUE(shown->statusImageView()->isHidden());
        EXPECT_EQ(core::FileManager::readFile(stored(c.path)), served) << "kept enciphered";

        // Tapped again: handed over for cropping, nothing else changes and nothing is fetched.
        sheet->setFrame({0, kScreenHeight - sheet->maxHeight(), 390, sheet->maxHeight()});
        tapItem(c.item);
        settle();
        ASSERT_EQ(edited.size(), 1u);
        ASSERT_TRUE(edited[0]);
        EXPECT_EQ(rgba(*edited[0]), rgba(*picture(c.seed)));
        EXPECT_EQ(foundation::imageNameAssociation().get(edited[0]), c.name);
        EXPECT_EQ(applied.size(), 1u);
        EXPECT_EQ(sheet->selectedImage, applied[0]);
        EXPECT_EQ(sheet->selectedIndexPath(), c.item);
        EXPECT_DOUBLE_EQ(sheet->frame().height(), sheet->maxHeight());
        // One request for both taps: the second was answered from the file on the device.
        EXPECT_EQ(host.requests(c.path), 1);
        // The next case expects exactly one entry again. The applied list is cleared at the top of
        // the loop.
        edited.clear();
    }
}

TEST_F(BackgroundDownloadsTest, APictureOnTheDeviceIsAppliedAtOnceAndOfflineToo) {
    writeLocalList(twoCategories());
    storePackage("b/paper/bg_2.zip", package(8));
    setReachable(false);
    auto sheet = open();
    tapItem({1, 1});
    // No waiting for a condition here: the two turns inside tapItem must be enough for a picture
    // that is already stored.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(rgba(*applied[0]), rgba(*picture(8)));
    EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{1, 1}));
    EXPECT_FALSE(toastShown());

    // Offline, a missing picture only brings the toast.
    tapItem({1, 0});
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(sheet->indexPathMap.empty());
    EXPECT_TRUE(sheet->progressMap.empty());
    EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{1, 1}));
    waitForTransfers();
    // Checked once transfers are idle, so that a request sent in spite of the toast would have
    // been counted.
    EXPECT_EQ(host.requests("b/paper/bg_1.zip"), 0);
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(BackgroundDownloadsTest, ASecondPictureTappedDuringADownloadGetsNoRingAndWaitsForItsOwnTap) {
    writeLocalList(twoCategories());
    const auto fixture = s_home / "package-fixture";
    fs::remove_all(fixture);
    ASSERT_TRUE(core::FileManager::createDirectory(fixture));
    // A folder holding the plain PNG, neither zipped nor enciphered, which the scripted downloader
    // works from in place of a host's reply.
    ASSERT_TRUE(core::FileManager::writeAtomically(fixture / "picture.png", png(*picture(5))));
    auto downloads = std::make_shared<materials::FakeMaterialDownloader>();
    downloads->setPackageFixture(fixture);
    // The test keeps its own handle on the downloader, so it decides when progress and completion
    // happen.
    auto sheet = open(downloads);

    tapItem({1, 0});
    auto* first = cell({1, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ringShown(*first));
    EXPECT_DOUBLE_EQ(first->progressShapeLayer()->strokeEnd(), BackgroundSettingsView::kStartedProgress);
    // A report before the first byte keeps the ring started, so another tap does not fetch it again.
    downloads->progress(0);
    runTurns();
    EXPECT_DOUBLE_EQ(first->progressShapeLayer()->strokeEnd(), BackgroundSettingsView::kStartedProgress);
    tapItem({1, 0});
    EXPECT_EQ(downloads->requested().size(), 1u);
    downloads->progress(0.4);
    runTurns();
    EXPECT_DOUBLE_EQ(first->progressShapeLayer()->strokeEnd(), 0.4);
    // Compares the whole map, which also proves that no other row has progress.
    EXPECT_EQ(sheet->progressMap, (std::map<IndexPath, double>{{{1, 0}, 0.4}}));

    // Tapped again while it downloads: nothing new.
    tapItem({1, 0});
    EXPECT_EQ(downloads->requested().size(), 1u);
    // Another picture meanwhile is queued without a ring.
    tapItem({1, 1});
    // The second request is passed on at once and kept in the order of the taps, behind the first.
    EXPECT_EQ(downloads->requested(), (std::vector<std::string>{"b/paper/bg_1.zip", "b/paper/bg_2.zip"}));
    auto* second = cell({1, 1});
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(ringShown(*second));
    // Only the first address is mapped to an item. The second picture's events therefore find no
    // row, which is why it is later stored without being applied.
    EXPECT_EQ(sheet->indexPathMap.size(), 1u);

    // Events for an address the sheet never mapped change nothing.
    const auto stranger = core::URL::parse(host.url("/res/b/other.zip"));
    ASSERT_TRUE(stranger);
    // Sent straight to the sheet, past the downloader. Were the address mapped, 90 of 100 bytes
    // would show up as 0.9 in the progress map.
    sheet->didUpdateDownloadProgress(*stranger, net::HttpProgress{90, 100}, 1);
    sheet->didFinishDownload(*stranger, stored("b/other.zip"), 0);
    sheet->didFailDownload(*stranger);
    EXPECT_EQ(sheet->progressMap, (std::map<IndexPath, double>{{{1, 0}, 0.4}}));
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(sheet->downloadFailedIndexPath.empty());

    // Ends the oldest request, the first picture's. The next call ends the second's.
    downloads->finish();
    runTurns(2);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(foundation::imageNameAssociation().get(applied[0]), "Paper1");
    EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{1, 0}));
    // The second arrives unseen and is not applied.
    downloads->finish();
    runTurns(2);
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{1, 0}));
    // Its own tap applies it.
    tapItem({1, 1});
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(foundation::imageNameAssociation().get(applied[1]), "Paper2");
    EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{1, 1}));
    // Still two requests after the third picture tap that counted: the package had already
    // arrived, so its own tap only applies it.
    EXPECT_EQ(downloads->requested().size(), 2u);
}

TEST_F(BackgroundDownloadsTest, ARefusedOrDamagedPackageIsMarkedForAnotherTryAndKeepsTheSelection) {
    writeLocalList(twoCategories());
    struct Case {
        const char* name;
        ResourceHost::Reply first;
        // A closed port in place of the resource host refuses the connection before any reply.
        bool closedPort{false};
    };
    const std::vector<Case> cases{
        {"the host answers 404", {404, "gone"}},
        {"the connection is refused", {200, package(9)}, true},
        {"the archive holds no picture", {200, packageOf(materials::fixtures::randomBytes(12000, 6))}},
        {"no archive at all", {200, materials::fixtures::randomBytes(3000, 7)}},
    };
    const IndexPath item{1, 3};
    const std::string path = "b/paper/bg_4.zip";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with a good package on disk, which would be applied here without a
        // download.
        fs::remove_all(core::FileManager::documentsDirectory() / "b");
        applied.clear();
        pointAtHost();
        // The first tap gets the bad reply and the next one the good package. With the closed port
        // the first reply is still unused at the retry, so it is a good package as well.
        host.serve(path, {c.first, {200, package(9)}});
        const int before = host.requests(path);
        auto sheet = open(nullptr, true);
        chooseSwatch();
        // Back to full height in case choosing the swatch collapsed the sheet.
        sheet->setFrame({0, kScreenHeight - sheet->maxHeight(), 390, sheet->maxHeight()});
        // Switched only after the sheet is open and the swatch chosen, so that the tapped package
        // is what meets the closed port.
        if (c.closedPort)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        tapItem(item);
        // The tap enters the item in the map, and the failure takes it out again.
        ASSERT_TRUE(runUntil([&] { return sheet->progressMap.empty(); }));
        waitForTransfers();
        const int asked = c.closedPort ? 0 : 1;
        EXPECT_EQ(host.requests(path), before + asked);
        EXPECT_TRUE(applied.empty());
        EXPECT_EQ(sheet->selectedIndexPath(), (IndexPath{0, 3}));
        EXPECT_EQ(sheet->downloadFailedIndexPath, (std::vector<IndexPath>{item}));
        // A file left here would make the next tap treat the picture as downloaded.
        EXPECT_FALSE(fs::exists(stored(path))) << "nothing that could be taken for the picture stays";
        auto* shown = cell(item);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(ringShown(*shown));
        EXPECT_TRUE(shown->settingImageView()->isHidden()) << "drawn unselected";
        EXPECT_TRUE(tryAgainShown(*shown));
        auto hud = ui::ProgressHUD::current();
        EXPECT_TRUE(ui::ProgressHUD::isVisible() && hud &&
                    hud->status() == foundation::LanguageUtil::stringWithKey("download_failed"))
            << "the tap ends with only a small mark";
        // Otherwise this message would still be up when the next case looks for its own.
        ui::ProgressHUD::dismiss();

        // The next tap downloads it again, clears the mark and applies it.
        pointAtHost();
        // The host has to be set again first, because a failed download moves the app to another
        // one.
        tapItem(item);
        // The mark goes with the tap itself, before the new download has ended.
        EXPECT_TRUE(sheet->downloadFailedIndexPath.empty());
        ASSERT_TRUE(runUntil([&] { return !applied.empty(); }));
        // In the first case the count goes from 0 to 1 with the 404 and to 2 with the retry. The
        // refused connection then starts at 2, adds nothing, and its retry makes 3.
        EXPECT_EQ(host.requests(path), before + asked + 1);
        EXPECT_EQ(rgba(*applied[0]), rgba(*picture(9)));
        EXPECT_EQ(sheet->selectedIndexPath(), item);
        shown = cell(item);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->shouldTryAgain);
        // The next case deletes the stored files and changes the replies, so nothing may still be
        // running.
        waitForTransfers();
    }
}

TEST_F(BackgroundDownloadsTest, APackagePathLeavingTheDocumentsFolderIsNeverFetched) {
    Json bad = list({category("paper", "Paper", 1)});
    // The rest of the list stays valid, so the row and its cell exist and can be tapped.
    bad["category"][0]["items"][0]["packageURL"] = "../../escape.zip";
    writeLocalList(bad);
    auto sheet = open();
    tapItem({1, 0});
    waitForTransfers();
    // The address was never mapped, so the tap ended before a download was set up, and no ring is
    // left waiting.
    EXPECT_TRUE(sheet->indexPathMap.empty());
    EXPECT_TRUE(sheet->progressMap.empty());
    EXPECT_TRUE(applied.empty());
    // Two steps up from the documents folder is its grandparent, where "../../escape.zip" would
    // have landed.
    EXPECT_FALSE(
        fs::exists(core::FileManager::documentsDirectory().parent_path().parent_path() / "escape.zip"));
}

} // namespace
} // namespace panels
