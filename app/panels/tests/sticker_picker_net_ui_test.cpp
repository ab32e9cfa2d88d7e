// The sticker picker against a resource host on the loopback: the list it reads and fetches, its pages
// and tabs, and stickers on the device, downloaded, missing, damaged or refused. The scripted downloader
// stands in only where a test must order the downloads' events.
#include <panels/Interfaces.h>
#include <panels/StickerCollectionCell.h>
#include <panels/StickerItemCell.h>
#include <panels/StickerMenuCell.h>
#include <panels/StickerMenuView.h>
#include <panels/StickerViewController.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/testing/EncipheredMaterial.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImagePlaceholder.h>
#include <foundation/NetworkImageView.h>
#include <foundation/testing/ProgramConfig.h>
#include <foundation/testing/ResourceHost.h>

#include <testkit/Gate.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <media/AnimationView.h>
#include <net/HttpClient.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>
#include <ui/ShapeLayer.h>

#include <core/FileManager.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

const std::string kListPath = "/res/corvane/sticker/ios_sticker_packs_v1.json";
constexpr double kWidth = 390;

// The resource host under "/res/": each path answers its replies in turn (the last one repeats);
// anything else is 404.
using foundation::testing::ResourceHost;

using foundation::testing::setReachable;

// A pack of the list: its files under "s/<id>/".
Json pack(const std::string& id, std::optional<std::string> english, int count) {
    Json titles = Json::object();
    if (english)
        titles["en"] = {{"title", *english}};
    titles["zh_CN"] = {{"title", "贴纸 " + id}};
    return {{"titleMap", titles},
            {"tabIconURL", "s/" + id + "/tab.png"},
            {"collectionURL", "s/" + id + "/cover.png"},
            {"iconFolder", "s/" + id + "/icon_"},
            {"iconSuffix", ".png"},
            {"resourceFolder", "s/" + id + "/res_"},
            {"itemCount", count}};
}

Json list(std::vector<Json> packs) {
    return {{"version", 3}, {"items", std::move(packs)}};
}

// Four packs; the last one has no English title.
Json fourPacks() {
    return list({pack("foxes", "Foxes", 7), pack("owls", "Owls", 5), pack("bees", "Bees", 9),
                 pack("moths", std::nullopt, 4)});
}

fs::path localList() {
    return fs::path(foundation::FilePath::configurePath()) / "sticker.json";
}

void writeLocalList(const Json& document) {
    errno = 0;
    ASSERT_TRUE(core::FileManager::writeAtomically(localList(), document.dump())) << std::strerror(errno);
}

// A sticker picture: transparent around an opaque box of noise at (kBoxX, kBoxY), large enough that
// both enciphered regions of its file matter.
constexpr int kSide = 90;
constexpr int kBoxX = 21, kBoxY = 12, kBoxWidth = 48, kBoxHeight = 60;

std::shared_ptr<gfx::Image> stickerPicture(unsigned seed) {
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4, 0);
    for (int y = kBoxY; y < kBoxY + kBoxHeight; ++y)
        for (int x = kBoxX; x < kBoxX + kBoxWidth; ++x) {
            const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
            auto* out = pixels.data() + (std::size_t(y) * kSide + std::size_t(x)) * 4;
            out[0] = std::uint8_t(h & 0xff);
            out[1] = std::uint8_t((h >> 8) & 0xff);
            out[2] = std::uint8_t((h >> 16) & 0xff);
            out[3] = 255;
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, kSide, kSide, pixels);
}

std::string png(const gfx::Image& image) {
    auto encoded = gfx::ImageEncoder::png(image);
    EXPECT_TRUE(encoded);
    return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

// The file of a sticker as the host serves it and the device stores it.
std::string stickerFile(unsigned seed) {
    const auto plain = png(*stickerPicture(seed));
    EXPECT_GT(plain.size(), 9216u) << "both enciphered regions must be in the picture";
    auto enciphered = materials::fixtures::encipherHead(plain);
    EXPECT_NE(enciphered, plain);
    return enciphered;
}

void storeSticker(const std::string& path, const std::string& bytes) {
    const auto file = core::FileManager::documentsDirectory() / path;
    ASSERT_TRUE(core::FileManager::createDirectory(file.parent_path()));
    ASSERT_TRUE(core::FileManager::writeAtomically(file, bytes));
}

// The straight RGBA bytes of `image`'s pixels in `rect` (pixels).
std::vector<std::uint8_t> rgba(const gfx::Image& image, int x0, int y0, int width, int height) {
    auto straight = image.converted(gfx::Image::Format::RGBA8);
    std::vector<std::uint8_t> out;
    for (int y = y0; y < y0 + height; ++y) {
        const auto* row = straight->row(y);
        out.insert(out.end(), row + x0 * 4, row + (x0 + width) * 4);
    }
    return out;
}

struct Picked {
    std::shared_ptr<gfx::Image> image;
    std::string name;
    int section{0};
};

class StickerPickerTest : public testkit::ScreenTest {
protected:
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach.
        // Its failed remote fetch points the resource host at the fallback: let that land before the
        // tests point it at their own host.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    StickerPickerTest() {
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&languageDefaults);
        foundation::LanguageUtil::reset();
        pointAtHost();
        fs::remove(localList());
        fs::remove_all(core::FileManager::documentsDirectory() / "s");
        root = ui::make<ui::ViewController>();
        present(root);
    }
    ~StickerPickerTest() override {
        ui::ProgressHUD::dismiss();
        // A transfer still running would end against the next test's host.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        // A picker that closed itself ends its transition first.
        settle();
        present(ui::make<ui::ViewController>());
        settle();
        setReachable(true);
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    // A failed download points the app at another host; the tests keep theirs.
    void pointAtHost() { core::UserDefaults::standard().setString("kResourceHost", host.url("/res/")); }

    // The picker presented over the root as the editor does it, on page `section`; settled unless
    // `settled` is false.
    std::shared_ptr<StickerViewController>
    open(int section = 0, std::shared_ptr<materials::MaterialDownloading> downloader = {},
         bool settled = true) {
        auto screen = ui::make<StickerViewController>();
        if (downloader)
            screen->setDownloader(std::move(downloader));
        screen->complete = [this](std::shared_ptr<gfx::Image> image, std::string name, int chosen) {
            picked.push_back({std::move(image), std::move(name), chosen});
        };
        root->present(screen, false);
        screen->selectSection = section;
        screen->reloadStickerData();
        if (settled)
            settle();
        else
            runTurns(2);
        return screen;
    }
    bool isOpen(const StickerViewController& screen) const {
        return root->presentedViewController() == &screen;
    }
    static StickerItemCell* sticker(StickerViewController& screen, ui::IndexPath indexPath) {
        return dynamic_cast<StickerItemCell*>(screen.collectionView->cellForItem(indexPath));
    }
    // Taps the grid cell at `indexPath`, which must be on screen.
    void tapItem(StickerViewController& screen, ui::IndexPath indexPath) {
        auto* cell = screen.collectionView->cellForItem(indexPath);
        ASSERT_NE(cell, nullptr) << indexPath.section << "/" << indexPath.item;
        tap(*cell);
        runTurns(2);
    }
    static std::vector<ui::IndexPath> selectedTabs(StickerViewController& screen) {
        return screen.menuView->collectionView()->indexPathsForSelectedItems();
    }
    static std::string tabTitle(StickerViewController& screen, int tab) {
        auto* cell = dynamic_cast<StickerMenuCell*>(screen.menuView->collectionView()->cellForItem({0, tab}));
        return cell && cell->titleLabel ? cell->titleLabel->text() : "<no tab " + std::to_string(tab) + ">";
    }
    void waitForTransfers() {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        runTurns(2);
    }

    ResourceHost host;
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    core::UserDefaults languageDefaults{s_home / "language-defaults.json"};
    std::shared_ptr<ui::ViewController> root;
    std::vector<Picked> picked;
};

TEST_F(StickerPickerTest, OpensOnTheChosenPageWithItsTabSelected) {
    writeLocalList(fourPacks());
    auto screen = open(3);
    auto& pages = *screen->collectionView;
    ASSERT_EQ(pages.numberOfSections(), 5);
    EXPECT_EQ(pages.numberOfItems(0), 4);
    EXPECT_EQ(pages.numberOfItems(3), 9);
    EXPECT_EQ(pages.bounds().width(), kWidth);
    EXPECT_EQ(pages.contentOffset().x, 3 * kWidth);
    EXPECT_EQ(screen->menuView->selectedIndex(), 3);
    EXPECT_EQ(selectedTabs(*screen), (std::vector<ui::IndexPath>{{0, 3}}));
    EXPECT_EQ(screen->titleLabel->text(), "Sticker");
    // Tabs: the overview, then the packs in the user's language (none shown without a title in it).
    EXPECT_EQ(tabTitle(*screen, 0), "Collection");
    EXPECT_EQ(tabTitle(*screen, 3), "Bees");
    // The page shows that pack's thumbnails.
    auto* first = sticker(*screen, {3, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->imageView->imageURL(), host.url("/res/s/bees/icon_1.png"));
}

TEST_F(StickerPickerTest, PagesHoldThreeItemsARowInsideSixteenPointInsets) {
    writeLocalList(fourPacks());
    auto screen = open(1);
    auto& pages = *screen->collectionView;
    const double side = (kWidth - 2 * 16 - 2 * 16) / 3;
    auto frame = [&](ui::IndexPath indexPath) {
        auto attributes = pages.layoutAttributesForItem(indexPath);
        EXPECT_TRUE(attributes) << indexPath.section << "/" << indexPath.item;
        return attributes ? attributes->frame : gfx::Rect{};
    };
    struct Case {
        ui::IndexPath item;
        gfx::Rect frame;
    };
    const double page1 = kWidth;
    const std::vector<Case> cases{
        // Overview: estimated 200 points high, rows 10 apart.
        {{0, 0}, {16, 16, side, 200}},
        {{0, 2}, {16 + 2 * (side + 16), 16, side, 200}},
        {{0, 3}, {16, 16 + 200 + 10, side, 200}},
        // Stickers: square, rows 15 apart; the row ends 16 points before the page's edge.
        {{1, 0}, {page1 + 16, 16, side, side}},
        {{1, 1}, {page1 + 16 + side + 16, 16, side, side}},
        {{1, 2}, {page1 + kWidth - 16 - side, 16, side, side}},
        {{1, 3}, {page1 + 16, 16 + side + 15, side, side}},
    };
    for (const auto& c : cases) {
        const auto got = frame(c.item);
        SCOPED_TRACE(testing::Message() << c.item.section << "/" << c.item.item);
        EXPECT_NEAR(got.minX(), c.frame.minX(), 1e-9);
        EXPECT_NEAR(got.minY(), c.frame.minY(), 1e-9);
        EXPECT_NEAR(got.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.frame.height(), 1e-9);
    }
    // Every page is one page wide.
    EXPECT_EQ(pages.contentSize().width, 5 * kWidth);
}

TEST_F(StickerPickerTest, ACoverSelectsItsTabAndSlidesToItsPage) {
    writeLocalList(fourPacks());
    auto screen = open(0);
    auto* cover = dynamic_cast<StickerCollectionCell*>(screen->collectionView->cellForItem({0, 1}));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->titleLabel->text(), "Owls");
    EXPECT_EQ(cover->imageView->imageURL(), host.url("/res/s/owls/cover.png"));
    tap(*cover);
    settle();
    EXPECT_EQ(screen->menuView->selectedIndex(), 2);
    EXPECT_EQ(selectedTabs(*screen), (std::vector<ui::IndexPath>{{0, 2}}));
    EXPECT_EQ(screen->collectionView->contentOffset().x, 2 * kWidth);
    EXPECT_TRUE(picked.empty());
}

TEST_F(StickerPickerTest, ATappedTabOrASwipeMovesPagesAndTabsTogether) {
    writeLocalList(fourPacks());
    auto screen = open(1);
    // A swipe that comes to rest on page 2 selects tab 2.
    drag({300, 500}, {80, 500}, 10, 0.2);
    settle();
    EXPECT_EQ(screen->collectionView->contentOffset().x, 2 * kWidth);
    EXPECT_EQ(screen->menuView->selectedIndex(), 2);
    EXPECT_EQ(selectedTabs(*screen), (std::vector<ui::IndexPath>{{0, 2}}));
    // A tapped tab slides the pages to its page.
    auto* tab = screen->menuView->collectionView()->cellForItem({0, 1});
    ASSERT_NE(tab, nullptr);
    tap(*tab);
    settle();
    EXPECT_EQ(screen->collectionView->contentOffset().x, kWidth);
    EXPECT_EQ(selectedTabs(*screen), (std::vector<ui::IndexPath>{{0, 1}}));
}

TEST_F(StickerPickerTest, TheShortcutFadesInWithTheStripAndReturnsToTheOverview) {
    writeLocalList(list({pack("foxes", "Foxes", 7), pack("owls", "Owls", 5), pack("bees", "Bees", 9),
                         pack("moths", "Moths", 4), pack("crows", "Crows", 3), pack("frogs", "Frogs", 3)}));
    auto screen = open(3);
    auto& strip = *screen->menuView->collectionView();
    ASSERT_GT(strip.contentSize().width, strip.bounds().width() + 80) << "the strip must scroll 80 points";
    auto& shortcut = *screen->menuView->button();
    for (auto [offset, alpha] : std::vector<std::pair<double, double>>{
             {-10, 0}, {0, 0}, {20, 0.25}, {40, 0.5}, {80, 1}, {100, 1}, {60, 0.75}}) {
        strip.setContentOffset({offset, 0});
        EXPECT_DOUBLE_EQ(shortcut.alpha(), alpha) << "offset " << offset;
    }
    EXPECT_EQ(shortcut.frame(), (gfx::Rect{0, 0, 32, 32}));
    strip.setContentOffset({100, 0});
    runTurns(2);
    tap(shortcut);
    settle();
    EXPECT_EQ(screen->collectionView->contentOffset().x, 0);
    EXPECT_EQ(screen->menuView->selectedIndex(), 0);
    EXPECT_EQ(selectedTabs(*screen), (std::vector<ui::IndexPath>{{0, 0}}));
}

TEST_F(StickerPickerTest, AStickerOnTheDeviceIsHandedOverTrimmedAndNamedAtOnce) {
    writeLocalList(fourPacks());
    struct Case {
        int section;
        int item;
        std::string path;
        std::string name;
    };
    // The English title and the index from 0; the digit alone for a pack without an English title.
    const std::vector<Case> cases{{2, 2, "s/owls/res_3", "Owls2"}, {4, 0, "s/moths/res_1", "0"}};
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeSticker(c.path, stickerFile(seed));
        picked.clear();
        auto screen = open(c.section);
        tapItem(*screen, {c.section, c.item});
        ASSERT_EQ(picked.size(), 1u);
        EXPECT_EQ(picked[0].name, c.name);
        EXPECT_EQ(picked[0].section, c.section);
        const auto& image = picked[0].image;
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), kBoxWidth);
        ASSERT_EQ(image->pixelHeight(), kBoxHeight);
        EXPECT_EQ(rgba(*image, 0, 0, kBoxWidth, kBoxHeight),
                  rgba(*stickerPicture(seed), kBoxX, kBoxY, kBoxWidth, kBoxHeight));
        settle();
        EXPECT_FALSE(isOpen(*screen));
        // Nothing was fetched for it.
        EXPECT_EQ(host.requests(c.path), 0);
        ++seed;
    }
}

TEST_F(StickerPickerTest, AMissingStickerArrivesStaysEncipheredAndClosesThePicker) {
    writeLocalList(fourPacks());
    const auto file = stickerFile(7);
    host.serve("s/foxes/res_2", {{200, file}});
    auto screen = open(1);
    tapItem(*screen, {1, 1});
    EXPECT_EQ(screen->indexPathMap().size(), 1u);
    EXPECT_TRUE(isOpen(*screen));
    ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
    EXPECT_EQ(picked[0].name, "Foxes1");
    EXPECT_EQ(picked[0].section, 1);
    ASSERT_TRUE(picked[0].image);
    EXPECT_EQ(picked[0].image->pixelWidth(), kBoxWidth);
    EXPECT_TRUE(screen->indexPathMap().empty());
    EXPECT_TRUE(screen->progressMap().empty());
    settle();
    EXPECT_FALSE(isOpen(*screen));
    EXPECT_EQ(core::FileManager::readFile(core::FileManager::documentsDirectory() / "s/foxes/res_2"), file);
}

TEST_F(StickerPickerTest, OfTwoMissingStickersTappedQuicklyOnlyTheFirstGetsARingAndIsHandedOver) {
    writeLocalList(fourPacks());
    auto downloads = std::make_shared<materials::FakeMaterialDownloader>();
    auto screen = open(1, downloads);
    tapItem(*screen, {1, 0});
    tapItem(*screen, {1, 4});
    EXPECT_EQ(downloads->requested(), (std::vector<std::string>{"s/foxes/res_1", "s/foxes/res_5"}));
    ASSERT_EQ(screen->indexPathMap().size(), 1u);
    EXPECT_EQ(screen->indexPathMap().begin()->second, (ui::IndexPath{1, 0}));

    downloads->progress(0.4);
    runTurns();
    auto* first = sticker(*screen, {1, 0});
    auto* second = sticker(*screen, {1, 4});
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->progressShapeLayer()->isHidden());
    EXPECT_DOUBLE_EQ(first->progressShapeLayer()->strokeEnd(), 0.4);
    EXPECT_TRUE(second->progressShapeLayer()->isHidden());
    EXPECT_EQ(screen->progressMap(), (std::map<ui::IndexPath, double>{{{1, 0}, 0.4}}));
    // Tapping it again while it downloads starts nothing new.
    tapItem(*screen, {1, 0});
    EXPECT_EQ(downloads->requested().size(), 3u);
    EXPECT_EQ(downloads->taskList().size(), 2u);

    downloads->finish(stickerFile(3));
    runTurns(2);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].name, "Foxes0");
    settle();
    EXPECT_FALSE(isOpen(*screen));
}

TEST_F(StickerPickerTest, AStickerThatDoesNotDecodeLeavesThePickerOpen) {
    writeLocalList(fourPacks());
    // Stored on the device.
    storeSticker("s/foxes/res_1",
                 materials::fixtures::encipherHead(materials::fixtures::randomBytes(5000, 4)));
    auto downloads = std::make_shared<materials::FakeMaterialDownloader>();
    auto screen = open(1, downloads);
    tapItem(*screen, {1, 0});
    settle();
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(isOpen(*screen));
    EXPECT_TRUE(downloads->requested().empty()) << "a stored sticker is not fetched again";

    // Arriving: the ring goes, the picker stays.
    tapItem(*screen, {1, 1});
    downloads->progress(0.5);
    downloads->finish(materials::fixtures::randomBytes(3000, 5));
    runTurns(2);
    settle();
    EXPECT_TRUE(picked.empty());
    EXPECT_TRUE(isOpen(*screen));
    EXPECT_TRUE(screen->indexPathMap().empty());
    EXPECT_TRUE(screen->progressMap().empty());
    ASSERT_NE(sticker(*screen, {1, 1}), nullptr);
    EXPECT_TRUE(sticker(*screen, {1, 1})->progressShapeLayer()->isHidden());
}

TEST_F(StickerPickerTest, AStickerTheHostRefusesLosesItsRingSaysSoAndIsFetchedAgainOnTheNextTap) {
    writeLocalList(fourPacks());
    const auto file = stickerFile(9);
    struct Case {
        const char* name;
        // The resource host for the first tap: the test's (which answers 404 first) or a closed port.
        bool closedPort;
    };
    const Case cases[] = {{"the host answers 404", false}, {"the connection is refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picked.clear();
        fs::remove_all(core::FileManager::documentsDirectory() / "s");
        // The host's refusal waits until the ring has been seen: a loopback answer can otherwise arrive
        // within the tap's own turn. A refused connection cannot be held: only its end state counts.
        auto refusal = std::make_shared<testkit::Gate>();
        host.serve("s/bees/res_3", {{404, "gone", refusal}, {200, file}});
        const int before = host.requests("s/bees/res_3");
        auto screen = open(3);
        if (c.closedPort)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        tapItem(*screen, {3, 2});
        if (!c.closedPort) {
            ASSERT_EQ(screen->indexPathMap().size(), 1u);
        }
        refusal->open();
        ASSERT_TRUE(runUntil([&] { return screen->indexPathMap().empty(); }));
        waitForTransfers();
        EXPECT_TRUE(screen->progressMap().empty());
        EXPECT_TRUE(sticker(*screen, {3, 2})->progressShapeLayer()->isHidden());
        EXPECT_TRUE(picked.empty());
        EXPECT_TRUE(isOpen(*screen));
        EXPECT_FALSE(fs::exists(core::FileManager::documentsDirectory() / "s/bees/res_3"));
        EXPECT_EQ(host.requests("s/bees/res_3"), before + (c.closedPort ? 0 : 1));
        auto hud = ui::ProgressHUD::current();
        EXPECT_TRUE(ui::ProgressHUD::isVisible() && hud &&
                    hud->status() == foundation::LanguageUtil::stringWithKey("download_failed"))
            << "the tap ends without a word";
        ui::ProgressHUD::dismiss();

        // The next tap asks again, now with the host answering.
        host.serve("s/bees/res_3", {{200, file}});
        pointAtHost();
        tapItem(*screen, {3, 2});
        ASSERT_TRUE(runUntil([&] { return !picked.empty(); }));
        EXPECT_EQ(picked[0].name, "Bees2");
        EXPECT_EQ(host.requests("s/bees/res_3"), before + (c.closedPort ? 1 : 2));
        settle();
        waitForTransfers();
    }
}

TEST_F(StickerPickerTest, OfflineTheToastShowsOnAppearingAndInsteadOfADownload) {
    writeLocalList(fourPacks());
    setReachable(false);
    // The toast lasts half a second.
    auto screen = open(1, {}, false);
    auto toastShown = [] {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud &&
               hud->status() == foundation::LanguageUtil::stringWithKey("network_unavailable_topic");
    };
    EXPECT_TRUE(toastShown());
    ui::ProgressHUD::dismiss();
    settle();
    ASSERT_FALSE(toastShown());
    tapItem(*screen, {1, 0});
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(screen->indexPathMap().empty());
    waitForTransfers();
    EXPECT_EQ(host.requests("s/foxes/res_1"), 0);
    // A sticker on the device is handed over offline too.
    storeSticker("s/foxes/res_2", stickerFile(2));
    tapItem(*screen, {1, 1});
    EXPECT_EQ(picked.size(), 1u);
}

TEST_F(StickerPickerTest, AHostThatCannotBeReachedIsSaidOnceThePickerIsInPlaceAndNothingShimmers) {
    writeLocalList(fourPacks());
    struct Case {
        const char* name;
        bool hostReachable;
    };
    const Case cases[] = {{"nothing listens at the host", false}, {"the host answers 404", true}};
    const std::string failed = foundation::LanguageUtil::stringWithKey("download_failed");
    auto toastShown = [&] {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud && hud->status() == failed;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.hostReachable)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        // Opened as the editor opens it: sliding up.
        auto screen = ui::make<StickerViewController>();
        root->present(screen, true);
        screen->reloadStickerData();
        // The list's fetch and the covers' loads end while the picker still slides in.
        waitForTransfers();
        EXPECT_NE(screen->appearanceState(), ui::ViewController::AppearanceState::Appeared);
        EXPECT_FALSE(toastShown()) << "a toast over a sliding page goes unread";
        // The slide ends: a toast shown then is still up a moment later.
        for (int step = 0;
             step < 40 && screen->appearanceState() != ui::ViewController::AppearanceState::Appeared; ++step)
            advance(0.02);
        ASSERT_EQ(screen->appearanceState(), ui::ViewController::AppearanceState::Appeared);
        EXPECT_EQ(toastShown(), !c.hostReachable);
        // Covers that will not come stand still.
        for (int item = 0; item < 4; ++item) {
            SCOPED_TRACE(item);
            auto* cover =
                dynamic_cast<StickerCollectionCell*>(screen->collectionView->cellForItem({0, item}));
            ASSERT_NE(cover, nullptr);
            EXPECT_EQ(cover->imageView->image(), nullptr);
            EXPECT_FALSE(cover->imageView->placeholderView()->isHidden());
            EXPECT_FALSE(cover->imageView->placeholderView()->animationView()->isAnimationPlaying());
        }
        ui::ProgressHUD::dismiss();
        screen->close();
        settle();
        pointAtHost();
    }
}

TEST_F(StickerPickerTest, AListTheHostPublishesShowsOnTheNextOpeningOnly) {
    host.serve(kListPath.substr(5),
               {{200, list({pack("foxes", "Foxes", 3), pack("owls", "Owls", 2)}).dump()}});
    // No local copy yet: the app's own list.
    auto first = open(1);
    const int bundled = first->collectionView->numberOfSections();
    EXPECT_GT(bundled, 1);
    EXPECT_NE(tabTitle(*first, 1), "Foxes");
    ASSERT_TRUE(runUntil([&] { return host.requests(kListPath) == 1; }));
    waitForTransfers();
    EXPECT_EQ(first->collectionView->numberOfSections(), bundled);
    first->close();
    settle();

    auto second = open(1);
    EXPECT_EQ(second->collectionView->numberOfSections(), 3);
    EXPECT_EQ(tabTitle(*second, 1), "Foxes");
    waitForTransfers();
    second->close();
    settle();

    // An error, a page that is no list and a list of the wrong shape leave the copy as it was.
    const auto kept = core::FileManager::readFile(localList());
    ASSERT_TRUE(kept);
    int requests = host.requests(kListPath);
    for (const auto& reply : std::vector<ResourceHost::Reply>{
             {404, "{}"}, {200, "<html>busy</html>"}, {200, "[1, 2]"}, {200, R"({"items": 5})"}}) {
        SCOPED_TRACE(reply.body);
        host.serve(kListPath.substr(5), {reply});
        auto screen = open(0);
        ASSERT_TRUE(runUntil([&] { return host.requests(kListPath) == requests + 1; }));
        waitForTransfers();
        ++requests;
        EXPECT_EQ(core::FileManager::readFile(localList()), kept);
        screen->close();
        settle();
    }
}

TEST_F(StickerPickerTest, ADamagedLocalListGivesWayToTheAppsOwn) {
    ASSERT_TRUE(
        core::FileManager::writeAtomically(localList(), "{\"items\": [ {\"itemCount\": \"many\"} ]}"));
    auto screen = open(0);
    const int sections = screen->collectionView->numberOfSections();
    EXPECT_GT(sections, 1);
    EXPECT_EQ(screen->menuView->numberOfTabs(), sections);
    // Every pack of the app's list has a title and a cover.
    for (int item = 0; item < sections - 1; ++item) {
        auto* cover = dynamic_cast<StickerCollectionCell*>(screen->collectionView->cellForItem({0, item}));
        if (!cover)
            continue;
        EXPECT_FALSE(cover->titleLabel->text().empty()) << item;
        EXPECT_TRUE(cover->imageView->imageURL()) << item;
    }
}

} // namespace
} // namespace panels
