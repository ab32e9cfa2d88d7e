// The shape menu against a resource host on the loopback: the list it reads and downloads, the shapes
// it shows, fetches, stores and lets the user choose.
#include <cutout/SVGDocument.h>
#include <cutout/ShapeMenuCell.h>
#include <cutout/ShapeMenuView.h>
#include <cutout/ShapeStore.h>

#include <materials/Shape/CutoutShapeModel.h>

#include <foundation/ColorUtilities.h>
#include <foundation/FilePath.h>
#include <foundation/testing/ProgramConfig.h>
#include <foundation/testing/ResourceHost.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <host/HeadlessHost.h>

#include <net/HttpClient.h>
#include <net/ImageDiskCache.h>
#include <net/ImageLoader.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Object.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <testkit/Pixels.h>
#include <testkit/TemporaryFolder.h>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace cutout {
namespace {

namespace fs = std::filesystem;

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

std::string squareSvg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"><rect width="20" height="20"/></svg>)";
}

const std::string listPath = "/res/corvane/shape/ios_shape_packs.json";

// The resource host: each path answers its replies in turn (the last repeats); anything else is 404.
using foundation::testing::ResourceHost;

class ShapeMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The program's configuration, with no remote configuration to reach.
        // Its failed remote fetch points the resource host at the fallback: let that land before the
        // tests point it at their own host.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    ShapeMenuTest() {
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
        core::Logger::setLogFile(logFolder / "APP.log");
        fs::remove_all(shapes());
        fs::remove(listFile());
    }
    ~ShapeMenuTest() override {
        // Downloads still running would fail against the next test's host and point the app at the
        // fallback host meanwhile: let them end here.
        EXPECT_TRUE(core::RunLoop::main().runUntil(
            [] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20));
        core::RunLoop::main().drainMain();
        core::Logger::closeLogFile();
    }

    static fs::path shapes() { return core::FileManager::documentsDirectory() / "Cutout" / "Shape"; }
    static fs::path listFile() { return fs::path(foundation::FilePath::configurePath()) / "shape.json"; }

    // The built-in shapes, copied as the app does at launch.
    static void copyBuiltInShapes() {
        fs::create_directories(shapes());
        for (int i = 1; i <= 32; ++i) {
            const std::string name = "shape_basic_" + std::to_string(i);
            auto source = core::Bundle::main().path(name, "svg", "Shape/Basic");
            ASSERT_TRUE(source) << name;
            fs::copy_file(*source, shapes() / (name + ".svg"), fs::copy_options::overwrite_existing);
            core::UserDefaults::standard().setBool(ShapeStore::flagKey(name), true);
        }
    }

    // A local list of one category holding these shapes ("id" → "iconURL").
    static void writeList(const std::vector<std::pair<std::string, std::string>>& shapes) {
        std::string items;
        int order = 0;
        for (const auto& [id, icon] : shapes)
            items += std::string(items.empty() ? "" : ",") + R"({"order": )" + std::to_string(++order) +
                     R"(, "iconURL": ")" + icon + R"(", "packageURL": "", "packageID": ")" + id + "\"}";
        ASSERT_TRUE(core::FileManager::writeAtomically(
            listFile(), R"({"version": 1, "category": [{"titleMap": {"en": {"title": "Test"}}, "items": [)" +
                            items + "]}]}"));
    }

    // A local list of categories, each a title and the ids of its shapes (already stored, so that
    // nothing is fetched).
    static void writeCategories(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
        std::string categories;
        for (const auto& [title, ids] : lists) {
            std::string items;
            int order = 0;
            for (const auto& id : ids)
                items += std::string(items.empty() ? "" : ",") + R"({"order": )" + std::to_string(++order) +
                         R"(, "iconURL": "corvane/shape/)" + id +
                         R"(.svg", "packageURL": "", "packageID": ")" + id + "\"}";
            categories += std::string(categories.empty() ? "" : ",") + R"({"titleMap": {"en": {"title": ")" +
                          title + R"("}}, "items": [)" + items + "]}";
        }
        ASSERT_TRUE(core::FileManager::writeAtomically(listFile(), R"({"version": 1, "category": [)" +
                                                                       categories + "]}"));
    }

    std::shared_ptr<ShapeMenuView> openMenu() {
        auto menu = ui::make<ShapeMenuView>(gfx::Rect{0, 44, 390, 136});
        menu->selectShapeHandle = [this](std::optional<SVGDocument> document) {
            handled.push_back(document.has_value());
        };
        host.window().addSubview(menu);
        core::RunLoop::main().runTurns(2);
        return menu;
    }

    ShapeMenuCell* cell(ShapeMenuView& menu, int item) {
        return dynamic_cast<ShapeMenuCell*>(menu.collectionView().cellForItem({0, item}));
    }
    void tapItem(ShapeMenuView& menu, int item) {
        auto attributes = menu.collectionView().layoutAttributesForItem({0, item});
        ASSERT_TRUE(attributes);
        host.tap(menu.collectionView().convert(attributes->frame.center(), nullptr));
        core::RunLoop::main().runTurns(2);
    }
    bool pumpUntil(const std::function<bool()>& condition) {
        return core::RunLoop::main().runUntil(condition, testkit::kPatienceSeconds);
    }

    int logLinesAbout(const std::string& text) {
        std::ifstream log(logFolder / "APP.log");
        std::string line;
        int count = 0;
        while (std::getline(log, line))
            count += line.find(text) != std::string::npos;
        return count;
    }

    ResourceHost server;
    host::HeadlessHost host;
    testkit::TemporaryFolder logFolder;
    std::vector<bool> handled;
};

TEST_F(ShapeMenuTest, AServedListReplacesTheLocalCopyOnlyWhenItIsAJsonObject) {
    const std::string served =
        R"({"version": 3, "category": [{"titleMap": {"en": {"title": "Served"}}, "items": []}]})";
    const struct {
        const char* name;
        ResourceHost::Reply reply;
        const char* title;
    } cases[] = {
        {"good", {200, served}, "Served"},
        {"server error", {500, served}, "Kept"},
        {"not JSON", {200, "<html>busy</html>"}, "Kept"},
        {"an array", {200, "[1, 2]"}, "Kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed download points the app at the other host; these all ask the loopback one.
        core::UserDefaults::standard().setString("kResourceHost", server.url("/res/"));
        ASSERT_TRUE(core::FileManager::writeAtomically(
            listFile(), R"({"category": [{"titleMap": {"en": {"title": "Kept"}}, "items": []}]})"));
        server.serve(listPath, {c.reply});
        std::optional<bool> outcome;
        ShapeStore::downloadList([&](bool ok) { outcome = ok; });
        ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        const auto list = materials::CutoutShapeModel::load();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->category.size(), 1u);
        EXPECT_EQ(list->category[0].title, c.title);
        EXPECT_EQ(*outcome, std::string(c.title) == "Served");
    }
}

TEST_F(ShapeMenuTest, AMenuShowsTheListThereIsAndFetchesTheOneForTheNextMenu) {
    ASSERT_TRUE(core::FileManager::writeAtomically(
        listFile(), R"({"category": [{"titleMap": {"en": {"title": "Kept"}}, "items": []}]})"));
    const std::string served =
        R"({"version": 3, "category": [{"titleMap": {"en": {"title": "Served"}}, "items": []}]})";
    server.serve(listPath, {{200, served}});
    auto first = openMenu();
    ASSERT_TRUE(first->data());
    EXPECT_EQ(first->data()->category[0].title, "Kept");
    ASSERT_TRUE(pumpUntil([&] { return core::FileManager::readFile(listFile()) == served; }));
    EXPECT_EQ(server.requests(listPath), 1);
    auto next = openMenu();
    ASSERT_TRUE(next->data());
    EXPECT_EQ(next->data()->category[0].title, "Served");
}

TEST_F(ShapeMenuTest, EntriesWithUnsafeIdsAreSkipped) {
    writeList({{"ok_1", "a.svg"}, {"../up", "b.svg"}, {"a/b", "c.svg"}, {"", "d.svg"}, {"ok_2", "e.svg"}});
    auto menu = openMenu();
    ASSERT_TRUE(menu->data());
    std::vector<std::string> ids;
    for (const auto& item : menu->data()->category[0].items)
        ids.push_back(item.packageID);
    EXPECT_EQ(ids, (std::vector<std::string>{"ok_1", "ok_2"}));
}

TEST_F(ShapeMenuTest, AStoredShapeShowsAsATemplateAndChoosingItHandsOverItsDocument) {
    copyBuiltInShapes();
    writeList({{"shape_basic_1", "corvane/shape/basic/shape_basic_1.svg"}});
    auto menu = openMenu();
    // Drawn off the main queue, the picture arrives a little later.
    ASSERT_TRUE(pumpUntil([&] { return cell(*menu, 0) && cell(*menu, 0)->contenImageView().image(); }));
    auto* shown = cell(*menu, 0);
    EXPECT_EQ(shown->contenImageView().image()->renderingMode(), gfx::Image::RenderingMode::AlwaysTemplate);
    EXPECT_TRUE(shown->downloadImageView().isHidden());
    tapItem(*menu, 0);
    ASSERT_TRUE(pumpUntil([&] { return !handled.empty(); }));
    EXPECT_EQ(handled, std::vector<bool>{true});
    ASSERT_TRUE(menu->selectShape());
    EXPECT_EQ(menu->selectShape()->packageID, "shape_basic_1");
    EXPECT_TRUE(menu->noneSelectView().isHidden());
    EXPECT_EQ(server.requests("/res/corvane/shape/basic/shape_basic_1.svg"), 0);

    menu->noneAction();
    EXPECT_EQ(handled, (std::vector<bool>{true, false}));
    EXPECT_FALSE(menu->selectShape());
    EXPECT_FALSE(menu->noneSelectView().isHidden());
}

TEST_F(ShapeMenuTest, AShapeWithoutFileIsFetchedStoredAndBadgedUntilChosen) {
    const std::string icon = "corvane/shape/more/star.svg";
    server.serve("/res/" + icon, {{200, squareSvg()}});
    writeList({{"star_1", icon}});
    auto menu = openMenu();
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(shapes() / "star_1.svg"); }));
    EXPECT_EQ(core::FileManager::readFile(shapes() / "star_1.svg"), squareSvg());
    ASSERT_TRUE(pumpUntil([&] { return cell(*menu, 0) && cell(*menu, 0)->contenImageView().image(); }));
    EXPECT_FALSE(cell(*menu, 0)->downloadImageView().isHidden());
    // Cached under the path alone.
    EXPECT_TRUE(net::ImageLoader::shared().diskCache().data("/res/" + icon));

    tapItem(*menu, 0);
    ASSERT_TRUE(pumpUntil([&] { return !handled.empty(); }));
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_EQ(core::UserDefaults::standard().boolForKey("cutout_shape_star_1"), std::optional<bool>(true));
    EXPECT_TRUE(cell(*menu, 0)->downloadImageView().isHidden());
}

TEST_F(ShapeMenuTest, BadPicturesLeaveNoFileAndATapFetchesAgain) {
    std::string huge = squareSvg();
    huge.insert(huge.size() - 6, "<!--" + std::string(2u << 20, 'x') + "-->");
    // A real picture, but no shape.
    const auto pixels =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 2, std::vector<std::uint8_t>(16, 255));
    const auto encoded = gfx::ImageEncoder::png(*pixels);
    ASSERT_TRUE(encoded);
    const struct {
        const char* id;
        const char* icon;
        ResourceHost::Reply reply;
    } cases[] = {
        {"bad_500", "corvane/shape/more/p1.svg", {500, squareSvg()}},
        {"bad_png", "corvane/shape/more/p2.svg", {200, std::string(encoded->begin(), encoded->end())}},
        {"bad_huge", "corvane/shape/more/p3.svg", {200, huge}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = std::string("/res/") + c.icon;
        server.serve(path, {c.reply});
        writeList({{c.id, c.icon}});
        auto menu = openMenu();
        ASSERT_TRUE(pumpUntil([&] { return server.requests(path) == 1 && logLinesAbout(c.id) == 1; }));
        core::RunLoop::main().runTurns(3);
        EXPECT_EQ(logLinesAbout(c.id), 1);
        EXPECT_FALSE(fs::exists(shapes() / (std::string(c.id) + ".svg")));
        ASSERT_TRUE(cell(*menu, 0));
        EXPECT_FALSE(cell(*menu, 0)->downloadImageView().isHidden());
        tapItem(*menu, 0);
        EXPECT_TRUE(handled.empty());
        EXPECT_FALSE(menu->selectShape());
        EXPECT_TRUE(pumpUntil([&] { return server.requests(path) == 2; }));
        menu->removeFromSuperview();
    }
}

TEST_F(ShapeMenuTest, AnIconOnAnotherHostIsNeverFetched) {
    // The same server under another name, and a scheme-relative address to it.
    const std::string elsewhere = server.url("/res/x.svg");
    const std::string otherName = "http://localhost" + elsewhere.substr(elsewhere.find(':', 5));
    server.serve("/res/x.svg", {{200, squareSvg()}});
    writeList({{"far_1", otherName}, {"far_2", "//localhost" + otherName.substr(16)}, {"near", "x.svg"}});
    auto menu = openMenu();
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(shapes() / "near.svg"); }));
    EXPECT_EQ(server.requests("/res/x.svg"), 1);
    EXPECT_FALSE(fs::exists(shapes() / "far_1.svg"));
    EXPECT_FALSE(fs::exists(shapes() / "far_2.svg"));
    ASSERT_TRUE(cell(*menu, 0));
    EXPECT_FALSE(cell(*menu, 0)->contenImageView().image());
}

// ---- The category tabs ------------------------------------------------------------------------------------

// The menu's tab strip: the collection view in the menu that is not the shape row.
ui::CollectionView* tabStrip(ShapeMenuView& menu) {
    std::function<ui::CollectionView*(ui::View&)> find = [&](ui::View& view) -> ui::CollectionView* {
        for (const auto& child : view.subviews()) {
            if (child.get() == &menu.collectionView())
                continue;
            if (auto* strip = dynamic_cast<ui::CollectionView*>(child.get()))
                return strip;
            if (auto* inner = find(*child))
                return inner;
        }
        return nullptr;
    };
    return find(menu);
}

// A tab as the user sees it: its title, its colour and whether the bar under it shows.
struct Tab {
    std::string title;
    gfx::Color colour;
    bool selected{false};
    bool barShown{false};
};

std::optional<Tab> tabAt(ui::CollectionView& strip, int index) {
    auto* cell = strip.cellForItem({0, index});
    if (!cell)
        return std::nullopt;
    Tab tab;
    tab.selected = cell->isSelected();
    for (const auto& child : cell->contentView()->subviews()) {
        if (auto* label = dynamic_cast<ui::Label*>(child.get())) {
            tab.title = label->text();
            tab.colour = label->textColor();
        } else {
            tab.barShown = !child->isHidden();
        }
    }
    return tab;
}

std::vector<std::string> shapeIds(int from, int to) {
    std::vector<std::string> ids;
    for (int i = from; i <= to; ++i)
        ids.push_back("shape_basic_" + std::to_string(i));
    return ids;
}

TEST_F(ShapeMenuTest, TabsNameTheCategoriesAndChoosingOneScrollsTheRowToItsShapes) {
    copyBuiltInShapes();
    writeCategories({{"Basic", shapeIds(1, 10)}, {"Empty", {}}, {"Later", shapeIds(11, 20)}});
    auto menu = openMenu();
    auto* strip = tabStrip(*menu);
    ASSERT_TRUE(strip);
    host.advance(1);
    const auto light = gfx::UserInterfaceStyle::Light;
    const auto chosenColour = foundation::ColorUtilities::black1().components(light);
    const auto otherColour = gfx::Color::grey(0.6).components(light);
    // Only `chosen` is marked: its bar shows and its title is dark, the others are grey without a bar.
    auto expectChosen = [&](int chosen) {
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            const auto tab = tabAt(*strip, index);
            ASSERT_TRUE(tab);
            EXPECT_EQ(tab->selected, index == chosen);
            EXPECT_EQ(tab->barShown, index == chosen);
            EXPECT_EQ(tab->colour.components(light), index == chosen ? chosenColour : otherColour);
        }
    };

    EXPECT_EQ(strip->numberOfItems(0), 3);
    EXPECT_EQ(tabAt(*strip, 0)->title, "Basic");
    EXPECT_EQ(tabAt(*strip, 1)->title, "Empty");
    EXPECT_EQ(tabAt(*strip, 2)->title, "Later");
    {
        SCOPED_TRACE("the first tab is chosen when the menu opens");
        expectChosen(0);
    }
    auto& row = menu->collectionView();
    EXPECT_EQ(row.contentOffset().x, 0);

    auto tapTab = [&](int index) {
        auto attributes = strip->layoutAttributesForItem({0, index});
        ASSERT_TRUE(attributes);
        host.tap(strip->convert(attributes->frame.center(), nullptr));
        host.advance(1);
    };
    // The third tab brings its first shape to the middle of the row at once.
    tapTab(2);
    {
        SCOPED_TRACE("third tab");
        expectChosen(2);
    }
    const auto first = row.layoutAttributesForItem({2, 0});
    ASSERT_TRUE(first);
    EXPECT_GT(row.contentOffset().x, 0);
    EXPECT_NEAR(row.contentOffset().x + row.bounds().width() / 2, first->frame.center().x, 1);

    // A category without shapes can be chosen, and scrolls nothing.
    const auto before = row.contentOffset();
    tapTab(1);
    {
        SCOPED_TRACE("empty tab");
        expectChosen(1);
    }
    EXPECT_EQ(row.contentOffset(), before);

    // Scrolling the row by hand leaves the chosen tab as it is.
    const auto middle = row.convert(row.bounds().center(), nullptr);
    host.drag(middle, {middle.x + 150, middle.y});
    host.advance(1);
    EXPECT_NE(row.contentOffset(), before);
    {
        SCOPED_TRACE("after a scroll by hand");
        expectChosen(1);
    }
    EXPECT_TRUE(handled.empty()) << "choosing a tab chooses no shape";
}

// The inner rings' colour is set from the appearance, so it must be set again when the appearance
// changes: white in light, near black in dark, for the chosen shape, the no-shape button and a cell made
// while dark. The tab titles follow too.
TEST_F(ShapeMenuTest, RingsAndTabTitlesFollowTheAppearance) {
    copyBuiltInShapes();
    writeCategories({{"Basic", shapeIds(1, 10)}, {"Later", shapeIds(11, 20)}});
    auto menu = openMenu();
    auto* strip = tabStrip(*menu);
    ASSERT_TRUE(strip);
    // A stored choice marks its shape in the row while the no-shape ring still shows: both rings at once.
    menu->selectItem("shape_basic_1", false);
    host.advance(1);
    ASSERT_TRUE(cell(*menu, 0) && cell(*menu, 0)->isSelected());
    ASSERT_FALSE(menu->noneSelectView().isHidden());
    // The cell's parts cover it as it was sized by the row (it is made before it gets its size).
    auto& sized = *cell(*menu, 0);
    EXPECT_EQ(sized.bounds().size, (gfx::Size{48, 48}));
    EXPECT_EQ(sized.contenImageView().frame(), sized.bounds().insetBy(12, 12));
    EXPECT_EQ(sized.downloadImageView().frame(), (gfx::Rect{34, 34, 10, 10}));
    EXPECT_EQ(sized.selectedInnerView().convert(sized.selectedInnerView().bounds(), &sized), sized.bounds());

    struct Look {
        gfx::UserInterfaceStyle style;
        testkit::Pixel ring;
        gfx::Color title;
    };
    const auto dark = gfx::UserInterfaceStyle::Dark;
    const auto light = gfx::UserInterfaceStyle::Light;
    const std::vector<Look> looks{{dark, {26, 26, 26, 255}, gfx::Color::grey(0.98)},
                                  {light, testkit::white, foundation::ColorUtilities::black1()},
                                  {dark, {26, 26, 26, 255}, gfx::Color::grey(0.98)}};
    // The ring is the band 2 to 4 points inside a view's edge (the outer, coloured ring takes the first 2).
    auto ringPixel = [&](const std::shared_ptr<gfx::Image>& shot, ui::View& view) {
        const auto frame = view.convert(view.bounds(), nullptr);
        return testkit::pixelAt(*shot, frame.minX() + 3, frame.midY());
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.style == dark ? "dark" : "light");
        host.window().setOverrideUserInterfaceStyle(look.style);
        host.advance(1);
        const auto expected = look.style == dark ? gfx::Color::grey(0.1) : gfx::Color::white();
        auto* chosen = cell(*menu, 0);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->selectedInnerView().layer()->borderColor().components(look.style),
                  expected.components(look.style));
        EXPECT_EQ(menu->noneSelectInnerView().layer()->borderColor().components(look.style),
                  expected.components(look.style));
        const auto shot = host.snapshot();
        EXPECT_TRUE(testkit::near(ringPixel(shot, chosen->selectedInnerView()), look.ring, 3))
            << ringPixel(shot, chosen->selectedInnerView());
        EXPECT_TRUE(testkit::near(ringPixel(shot, menu->noneSelectInnerView()), look.ring, 3));
        const auto tab = tabAt(*strip, 0);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->colour.components(look.style), look.title.components(look.style));
    }

    // Still dark: the second category's cells are made now, and the one chosen there rings dark too.
    auto attributes = strip->layoutAttributesForItem({0, 1});
    ASSERT_TRUE(attributes);
    host.tap(strip->convert(attributes->frame.center(), nullptr));
    host.advance(1);
    auto target = menu->collectionView().layoutAttributesForItem({1, 0});
    ASSERT_TRUE(target);
    host.tap(menu->collectionView().convert(target->frame.center(), nullptr));
    host.advance(1);
    auto* later = dynamic_cast<ShapeMenuCell*>(menu->collectionView().cellForItem({1, 0}));
    ASSERT_TRUE(later && later->isSelected());
    EXPECT_EQ(later->selectedInnerView().layer()->borderColor().components(dark),
              gfx::Color::grey(0.1).components(dark));
    EXPECT_TRUE(testkit::near(ringPixel(host.snapshot(), later->selectedInnerView()), {26, 26, 26, 255}, 3));
}

} // namespace
} // namespace cutout
