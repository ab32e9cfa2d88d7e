/*
 * Drives the editor screen through opening a template, with a fake downloader that the test moves
 * by hand, a loopback server for the cover and a manual clock for the progress bar. What a test
 * does before openTemplate picks the path: materials put at the local mirror are applied without a
 * request, missing ones are requested and the cover stays up. Once the last download finishes, the
 * package still waits for runBarOut, so checks of layers and recorded steps come after that call.
 * The package's contents come from a prepared folder, which is why short strings do as its
 * downloaded bytes.
 */
#include "support/EditorScreenFixture.h"
#include "support/TemplateFixtures.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/ModelReplaceIndicatorView.h>
#include <editor/TextRenderModel.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/Template/DownloadProgressView.h>
#include <materials/Template/TemplateDownloadView.h>
#include <materials/Template/TemplateListItemModel.h>
#include <materials/testing/FakeMaterialDownloader.h>

#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImageView.h>

#include <core/FileManager.h>
#include <core/Hex.h>
#include <core/Logger.h>
#include <core/ManualClock.h>
#include <core/Sha256.h>
#include <gfx/Font.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ImageAssets.h>
#include <ui/ProgressHUD.h>

#include <testkit/LoopbackServer.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace editor {

namespace {

using fixtures::item;
using fixtures::Json;
using fixtures::pictureItem;
using fixtures::textItem;

// These paths do double duty: the downloader is asked for them as they stand, and localFileURL
// turns the same strings into files on disk. A test that puts a file in place and an entry that
// names it must therefore share the constant.
const std::string kPackage = "t/sun/assets_sun.zip";
const std::string kFont = "fonts/Serif.ttf";
const std::string kFilter = "filters/warm.zip";
// Its PostScript name is DejaVuSerif, the very name the text item in the fixture's document asks
// for.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
// Registered fonts stay for the whole program while each test has its own documents folder, and a second
// file with a registered font's name is refused: a test that downloads a font takes one no other test here
// registers, or the test putting kDejaVu in place would see it refused after it.
const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// Binary mode keeps font bytes as they are. A file that can't be opened gives an empty string and
// no error, so the tests that depend on less common fonts check the length before going on.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each openTemplate call replaces `screen`, while the downloader, the package and the local files
// live as long as the test. Tests that loop over cases therefore carry files and downloader state
// from one turn to the next.
class TemplateFlowTest : public fixtures::EditorScreenTest {
protected:
    // The cover's route is registered before the server starts, and the host address is stored
    // before any screen opens, since the entry holds a relative thumbnail path that needs it.
    TemplateFlowTest() {
        // The resource host serves the cover; while a cover has no picture its placeholder animates.
        const auto cover = gfx::ImageEncoder::png(*fixtures::solid(90, 160, testkit::blue));
        // The handler outlives this constructor, so it holds the encoded cover by value; a
        // reference would dangle by the time a request comes in.
        resources.server().Get("/t/sun.png", [cover](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(cover->begin(), cover->end()), "image/png");
        });
        resources.start();
        core::UserDefaults::standard().setString("kResourceHost", resources.url("/"));
        // A subject placeholder, a sticker above it and a text on top.
        package.picture("subject.png", 300, 300, testkit::green);
        package.picture("deco.png", 150, 150, testkit::blue);
        auto subject = pictureItem("subj", "subject.png", item(0, 0, 600, 600));
        // The type makes this picture the replaceable subject: the layer built from it offers the
        // replace bubble that the new-user test taps.
        subject["type"] = "model";
        // Must stay third in the list: tests edit it as items[2] of the document and find its
        // layer as renderData[2].
        auto text = textItem("words", "Sunny", 200, item(0, 600, 800, 200));
        text["text"]["font"] = Json{{"fontName", "DejaVuSerif"}};
        package.document(
            Json{{"width", 1080},
                 {"height", 1920},
                 {"background", {{"colors", {"#FFFFFF"}}}},
                 {"items", {subject, pictureItem("deco", "deco.png", item(300, -500, 300, 300)), text}}});
        // With this folder set, a package opens whatever bytes `finish` delivers. The
        // corrupt-package test clears it to make opening fail.
        downloader->setTemplateFixture(package.path());
    }
    // The HUD and the user defaults belong to the whole process. A toast left up would satisfy
    // toastShown in the next test, and the stored host would point at a server that is gone.
    ~TemplateFlowTest() override {
        ui::ProgressHUD::dismiss();
        core::UserDefaults::standard().removeObject("kResourceHost");
    }

    // Without an argument the entry names a package to fetch; std::nullopt gives a template with
    // nothing to download, which opens an empty canvas of the 9:16 ratio set here.
    static materials::TemplateListItemModel entry(std::optional<std::string> resource = kPackage) {
        materials::TemplateListItemModel item;
        item.id = "sun";
        item.name = "Sunny";
        item.ratio = {9, 16, "9:16"};
        item.thumbnail.list.light = "t/sun.png";
        item.resourcePath = std::move(resource);
        return item;
    }
    // The editor opened from the template entry; `presented` puts it over a root screen.
    void openTemplate(const materials::TemplateListItemModel& item, bool presented = false) {
        // The downloader, the origin and the entry are set before the screen is presented, because
        // the flow reads them once it starts. A downloader set later would miss the first
        // requests.
        screen = ui::make<EditViewController>();
        screen->templateFlow().setTemplateDownloader(downloader);
        screen->from = foundation::OperationEntry::template_;
        screen->defaultData = item;
        // Dismissal can be observed only when something presented the editor, so the cancel test
        // asks for a root screen. `root` is a member to keep that screen alive after this call.
        if (presented) {
            root = ui::make<ui::ViewController>();
            fixtures::EditorScreenTest::present(root);
            root->present(screen, false);
        } else {
            present(screen);
        }
        // Two turns are enough for a package that is wholly local to be applied, which leaves the
        // cover hidden and skips the wait below.
        runTurns(2);
        // The cover arrives over real HTTP, so its time is not fixed and the loop turns until the
        // picture is there. A failed ASSERT here leaves this helper but does not stop the test
        // that called it.
        if (!screen->downloadProgress->isHidden()) {
            ASSERT_TRUE(runUntil([&] { return screen->downloadProgress->imageView()->image() != nullptr; }));
        }
    }
    // A file at the local mirror of a resource path.
    static std::filesystem::path putLocal(const std::string& path, const std::string& bytes) {
        // The mirror keeps the folders of the resource path, so for t/sun/assets_sun.zip the
        // folder has to be made before the file can be written.
        auto file = *materials::MaterialDownloader::localFileURL(path);
        core::FileManager::createDirectory(file.parent_path());
        core::FileManager::writeAtomically(file, bytes);
        return file;
    }
    // Lets the progress bar run to its end (1.5 s) on the clock alone, then draws once: a frame per tick
    // would only repaint the bar.
    void runBarOut() {
        clock().advance(1.6);
        runTurns(2);
    }
    std::vector<std::string> requested() const { return downloader->requested(); }
    materials::DownloadProgressView& bar() const { return *screen->downloadProgress->progress(); }
    // This and barsBack demand opposite states of the same four views, so a screen that switched
    // just some of them satisfies neither.
    bool coverShown() const {
        return !screen->downloadProgress->isHidden() && !screen->cancelButtonContainer->isHidden() &&
               screen->topBar->isHidden() && screen->editBarView->isHidden();
    }
    bool barsBack() const {
        return screen->downloadProgress->isHidden() && screen->cancelButtonContainer->isHidden() &&
               !screen->topBar->isHidden() && !screen->editBarView->isHidden();
    }
    // Visibility alone would accept any HUD, so the status is compared with the localized failure
    // text. The null check has to come before the status is read.
    bool toastShown() const {
        auto hud = ui::ProgressHUD::current();
        return ui::ProgressHUD::isVisible() && hud &&
               hud->status() == foundation::LanguageUtil::stringWithKey("download_failed");
    }

    testkit::LoopbackServer resources;
    // Shared with each screen's flow, so that progress, finish and fail act on the downloads the
    // screen itself asked for.
    std::shared_ptr<materials::FakeMaterialDownloader> downloader =
        std::make_shared<materials::FakeMaterialDownloader>();
    fixtures::TemplatePackage package;
    // Null unless openTemplate was called with `presented` set.
    std::shared_ptr<ui::ViewController> root;
};

// A missing path and one of nothing but whitespace must behave alike: no request, no cover, and a
// canvas shaped by the entry, since there is no document to give a size.
TEST_F(TemplateFlowTest, ABlankPackageOpensAnEmptyCanvasOfTheEntrysRatioWithOneStep) {
    for (const std::optional<std::string>& resource :
         {std::optional<std::string>{}, std::optional<std::string>{" \n "}}) {
        SCOPED_TRACE(resource.value_or("none"));
        openTemplate(entry(resource));
        EXPECT_TRUE(requested().empty());
        EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
        EXPECT_TRUE(screen->renderViews().empty());
        // 9:16 is 0.5625. The constraint has to hold that almost exactly, while the laid-out size
        // below may be off by 0.01.
        EXPECT_NEAR(screen->centerViewAspect->multiplier(), 9.0 / 16.0, 1e-9);
        const auto size = screen->centerView->bounds().size;
        EXPECT_NEAR(size.width / size.height, 9.0 / 16.0, 0.01);
        EXPECT_EQ(screen->editModel().resize.aspectSetting.titleKey, "9:16");
        EXPECT_TRUE(screen->downloadProgress->isHidden());
        EXPECT_TRUE(screen->layerOrder().canShowTapGuideView);
    }
}

// The files are in place before the screen opens, and the clock is never advanced: if the flow
// went through the progress bar, the canvas would still be empty at the checks.
TEST_F(TemplateFlowTest, EverythingLocalAppliesOnTheNextTurnWithoutADownload) {
    // This one needs real font bytes, because the text layer's PostScript name is checked at the
    // end; short strings do for the filter and the package.
    putLocal(kFont, readAll(kDejaVu));
    putLocal(kFilter, "lookup");
    putLocal(kPackage, "zip");
    auto item = entry();
    item.fonts = std::vector<std::string>{kFont};
    item.filters = std::vector<std::string>{kFilter};
    openTemplate(item);
    EXPECT_EQ(requested(), std::vector<std::string>{});
    ASSERT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"}));
    EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
    EXPECT_TRUE(screen->downloadProgress->isHidden());
    auto text = std::dynamic_pointer_cast<TextRenderModel>(screen->editModel().renderData[2]);
    // A failed cast or a layer without data ends the test here instead of being dereferenced on
    // the next line.
    ASSERT_TRUE(text && text->renderData);
    EXPECT_EQ(text->renderData->font.postScriptName(), "DejaVuSerif");
    EXPECT_EQ(screen->editModel().background.selectedIndexPath, ui::IndexPath::forRow(4, 0));
}

// Pins the order of requests, fonts then filters then the package, and the moment of applying. The
// order matters to the loop below, which finishes the downloads one after another and must hand
// the font bytes to the font.
TEST_F(TemplateFlowTest, MissingMaterialsDownloadFirstAndThePackageAppliesOnceWhenTheBarCompletes) {
    auto item = entry();
    item.fonts = std::vector<std::string>{kFont};
    item.filters = std::vector<std::string>{kFilter};
    openTemplate(item);
    EXPECT_EQ(requested(), (std::vector<std::string>{kFont, kFilter, kPackage}));
    EXPECT_TRUE(coverShown());
    EXPECT_TRUE(screen->renderViews().empty());

    // Three downloads: each is a third of the figure.
    struct Step {
        // `fraction` is the progress of the running download alone and `expected` the figure for
        // the three together. `finishWith` ends that download after the check; null leaves it
        // running for the next step.
        double fraction;
        double expected;
        const char* finishWith;
    };
    // The figure is (finished downloads + fraction) / 3: half of the first gives 0.5 / 3 = 1/6,
    // half of the second 1.5 / 3 = 0.5, and a quarter of the third 2.25 / 3 = 0.75.
    const std::vector<Step> steps{{0.5, 1.0 / 6, nullptr},
                                  {1, 1.0 / 3, "font"},
                                  {0.5, 0.5, nullptr},
                                  {1, 2.0 / 3, "filter"},
                                  {0.25, 0.75, nullptr}};
    const std::string font = readAll(kDejaVuBold);
    for (const auto& step : steps) {
        downloader->progress(step.fraction);
        EXPECT_NEAR(bar().maxProgress(), step.expected, 1e-9);
        if (step.finishWith)
            downloader->finish(std::string(step.finishWith) == "font" ? font : "lookup");
    }
    // The limit jumps to 1 at once, but the drawn bar moves with the clock, which has not been
    // advanced, so nothing may be applied yet.
    downloader->finish("zip");
    EXPECT_EQ(bar().maxProgress(), 1);
    EXPECT_TRUE(screen->renderViews().empty()) << "the bar runs out first";
    EXPECT_TRUE(coverShown());
    runBarOut();
    EXPECT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"}));
    EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
    EXPECT_TRUE(barsBack());
    // More time must not apply the package again: a second pass would show as a further step or as
    // more than three layers.
    clock().advance(2);
    runTurns(2);
    EXPECT_EQ(kinds().size(), 1u);
    EXPECT_EQ(screen->renderViews().size(), 3u);
}

// A file that is not a font is ignored and logged once, and the text naming it opens in the system font. A
// font whose PostScript name is the interface font's family goes on with that font, as any font of a name
// that answers already: nothing is logged, and its text opens in the interface's font, the system font.
TEST_F(TemplateFlowTest, AFontTheLoaderRefusesIsLoggedOnceAndItsTextOpensInTheSystemFont) {
    // `package` is both the path that is requested and the text searched for in the log, and
    // `logged` is how many lines may contain it. `fontName` goes into the document.
    const struct {
        const char* name;
        std::string package;
        std::string fontName;
        std::string bytes;
        int logged;
    } fonts[] = {
        {"a truncated file", "fonts/Truncated.ttf", "TruncatedSerif-Regular", readAll(kDejaVu).substr(0, 600),
         1},
        {"a font named as the interface's", "fonts/InterVariable.ttf", "Inter",
         readAll("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"), 0},
    };
    // Without the file, readAll would return an empty string and this case would silently become a
    // second broken font.
    ASSERT_GT(fonts[1].bytes.size(), 1000u) << "fonts-inter-variable is a test dependency";
    auto document = Json::parse(*core::FileManager::readFile(package.path() / "default.json"));
    document["items"][2]["text"]["font"]["fontName"] = fonts[0].fontName;
    // Appended after the existing three items, so the text that uses fonts[i] ends up as
    // renderData[2 + i].
    auto second = textItem("more", "Windy", 200, item(0, -600, 800, 200));
    second["text"]["font"] = Json{{"fontName", fonts[1].fontName}};
    document["items"].push_back(second);
    package.document(document);
    auto item = entry();
    item.fonts = std::vector<std::string>{fonts[0].package, fonts[1].package};
    openTemplate(item);

    // The log is redirected after the screen has opened and before any font arrives, so the lines
    // counted below come from the loading of the fonts and the package.
    const testkit::TemporaryFolder logs;
    core::Logger::setStandardErrorEnabled(false);
    ASSERT_TRUE(core::Logger::setLogFile(logs / "APP.log"));
    // Downloads run in the order of item.fonts, which was filled from this table, so each finish
    // delivers the bytes belonging to the path in progress.
    for (const auto& font : fonts)
        downloader->finish(font.bytes);
    downloader->finish("zip");
    runBarOut();
    // Closed before it is read, so that no line is still held in a buffer when the lines are
    // counted.
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);

    ASSERT_EQ(screen->renderViews().size(), 4u);
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        SCOPED_TRACE(fonts[i].name);
        std::ifstream log(logs / "APP.log");
        int fontLines = 0;
        for (std::string line; std::getline(log, line);)
            fontLines += line.find(fonts[i].package) != std::string::npos;
        EXPECT_EQ(fontLines, fonts[i].logged);
        auto text = std::dynamic_pointer_cast<TextRenderModel>(screen->editModel().renderData[2 + i]);
        ASSERT_TRUE(text && text->renderData);
        // The system font is built at the layer's own point size, so a difference can come only
        // from the font and not from its size.
        EXPECT_EQ(text->renderData->font, gfx::Font::systemFont(text->renderData->font.pointSize()));
        // The document's size is in units of its 1920-high page and is scaled to the canvas on
        // screen: with a canvas 480 points high, 1920 / 480 = 4 and 200 / 4 = 50.
        EXPECT_DOUBLE_EQ(text->renderData->data.fontSize,
                         200.0 / (1920.0 / screen->centerView->bounds().height()));
    }
}

// Debian's ordinary fonts, downloaded with a template, draw its text with the very pixels they gave while
// every downloaded font joined the interface's own font configuration: the digests of the text layer's
// picture in the table were taken then.
TEST_F(TemplateFlowTest, DebiansOrdinaryFontsDrawATemplatesTextAsBefore) {
    // Keyed by the font's file name; the value is the picture's size and digest as one string, in
    // the form built further down.
    std::map<std::string, std::string> before;
    {
        std::ifstream table(std::filesystem::path(EDITOR_TEST_FIXTURES) / "template_font_pixels.txt");
        for (std::string line; std::getline(table, line);) {
            // Split at the first space only, since the value has a space of its own: "A.ttf 10x20
            // ab" gives the key "A.ttf" and the value "10x20 ab". Comment lines and lines without
            // a space are skipped.
            const auto space = line.find(' ');
            if (!line.empty() && line.front() != '#' && space != std::string::npos)
                before[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    // The PostScript name is written into the document and expected back from the layer, so a text
    // that fell back to another font fails before its pixels are compared.
    const struct {
        std::filesystem::path file;
        const char* postScriptName;
    } fonts[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVuSans"},
        {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "NotoSans-Regular"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "LiberationSerif"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf", "Cantarell-Bold"},
        {"/usr/share/fonts/truetype/inter-vf/InterDisplay-italic.var.ttf", "Inter-Display"},
        {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "WenQuanYiZenHei"},
    };
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.postScriptName);
        const std::string bytes = readAll(font.file);
        ASSERT_FALSE(bytes.empty()) << font.file << " is a test dependency (scripts/packages.txt)";
        auto document = Json::parse(*core::FileManager::readFile(package.path() / "default.json"));
        // Latin letters, Chinese and digits together: several of these fonts have no Chinese
        // glyphs, so the digest also covers what is drawn from a fallback font.
        document["items"][2]["text"]["text"] = "Sunny 中文字体 123";
        document["items"][2]["text"]["font"]["fontName"] = font.postScriptName;
        package.document(document);
        // Each font gets a path of its own, so the cases do not overwrite one another's files in
        // the documents folder they share.
        const std::string local = "fonts/" + font.file.filename().string();
        putLocal(local, bytes);
        putLocal(kPackage, "zip");
        auto item = entry();
        item.fonts = std::vector<std::string>{local};
        openTemplate(item);
        ASSERT_EQ(screen->renderViews().size(), 3u);
        auto text = std::dynamic_pointer_cast<TextRenderModel>(screen->editModel().renderData[2]);
        ASSERT_TRUE(text && text->renderData && text->thumbnailImage());
        EXPECT_EQ(text->renderData->font.postScriptName(), font.postScriptName);
        const auto& picture = *text->thumbnailImage();
        const auto pixels = fixtures::rgbaBytes(picture);
        // The size is part of the comparison because the bytes alone carry no shape: 10x20 and
        // 20x10 pictures of one colour would have the same digest.
        const std::string digest =
            std::to_string(picture.pixelWidth()) + "x" + std::to_string(picture.pixelHeight()) + " " +
            core::hex::encode(core::Sha256::digest(std::span<const std::uint8_t>(pixels)));
        // A font without a row is a failure but does not end the loop, and its message carries the
        // digest, so one run reports on the whole table.
        const auto known = before.find(font.file.filename().string());
        if (known == before.end())
            ADD_FAILURE() << "no earlier drawing of " << font.file.filename().string() << " " << digest;
        else
            EXPECT_EQ(digest, known->second);
    }
}

// The package is already at the local mirror, where it would be applied without a request, so the
// request seen here can come only from the flag.
TEST_F(TemplateFlowTest, IgnoringTheCacheDownloadsThePackageAgain) {
    putLocal(kPackage, "zip");
    auto item = entry();
    item.ignoreCache = true;
    openTemplate(item);
    EXPECT_EQ(requested(), std::vector<std::string>{kPackage});
    EXPECT_TRUE(coverShown());
}

// Unlike a package that arrives but can't be opened, a failed download records no step at all, not
// even the initial one, and leaves the user on the cover with its cancel button.
TEST_F(TemplateFlowTest, AFailedDownloadShowsTheToastAndKeepsTheCover) {
    openTemplate(entry());
    downloader->fail();
    runTurns();
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(coverShown());
    EXPECT_TRUE(kinds().empty());
}

// Opened over a root screen so that dismissal shows. The download is checked to be running first;
// otherwise the stop after the tap would prove nothing.
TEST_F(TemplateFlowTest, CancelStopsThisEditorsDownloadsAndDismissesIt) {
    openTemplate(entry(), true);
    ASSERT_EQ(root->presentedViewController(), screen.get());
    ASSERT_TRUE(downloader->running());
    screen->downloadCancelButton->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_FALSE(downloader->running());
    EXPECT_TRUE(downloader->taskList().empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(TemplateFlowTest, ACorruptPackageIsDeletedAndLeavesAnEmptyCanvasWithOneStepAndTheToast) {
    // Cleared before the screen opens, so the downloader has no prepared folder to offer and the
    // package fails to open.
    downloader->setTemplateFixture({});
    openTemplate(entry());
    downloader->finish("not a zip");
    const auto local = *materials::MaterialDownloader::localFileURL(kPackage);
    // The bytes reach the mirror as soon as the download finishes, and the package is opened only
    // after the bar. The later absence therefore means deletion; a bad file left there would be
    // taken as local next time and never fetched again.
    EXPECT_TRUE(std::filesystem::exists(local));
    runBarOut();
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_TRUE(screen->renderViews().empty());
    EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(barsBack());
}

// Type 1 is the cartoon case; an entry with no type and one of type 2 both count as plain
// templates.
TEST_F(TemplateFlowTest, PageViewsAndSaveEventsFollowTheEntry) {
    struct Case {
        std::optional<std::int64_t> type;
        bool cartoon;
        const char* click;
    };
    for (const auto& test : {Case{1, true, "Cartoon_Save"}, Case{std::nullopt, false, "Template_Save"},
                             Case{2, false, "Template_Save"}}) {
        SCOPED_TRACE(test.click);
        // Page-view state is static and recorded events outlive a turn of the loop, so both are
        // cleared before the screen opens; otherwise a cartoon view of the first case could show
        // up in the second.
        foundation::TemplatePV::resetPageViews();
        foundation::CartoonPV::resetPageViews();
        analytics.take();
        std::vector<EditorRoutes::SaveRequest> saves;
        EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&,
                                              EditorRoutes::SaveRequest request) {
            saves.push_back(std::move(request));
        };
        // No package, so the canvas is ready at once and can be saved without finishing a
        // download.
        auto item = entry(std::nullopt);
        item.type = test.type;
        openTemplate(item);
        // Read before the save button is tapped, to keep the events of opening apart from those of
        // saving.
        const auto views = analytics.takeParameter("Content");
        auto has = [&](const std::vector<std::pair<std::string, std::string>>& events,
                       const std::string& name, const std::string& content) {
            return std::find(events.begin(), events.end(), std::pair{name, content}) != events.end();
        };
        EXPECT_TRUE(has(views, "TemplatePV", "EditPage"));
        EXPECT_EQ(has(views, "CartoonPV", "EditPage"), test.cartoon);

        screen->saveButton->sendActions(ui::ControlEvent::TouchUpInside);
        // The save page is not opened within the tap itself, so the loop turns until the request
        // arrives.
        ASSERT_TRUE(runUntil([&] { return !saves.empty(); }));
        const auto events = analytics.takeParameter("Content");
        EXPECT_TRUE(has(events, "SaveClick", test.click));
        EXPECT_TRUE(has(events, "SaveFeature_Template", "Sunny"));
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].isCartoon, test.cartoon);
        EXPECT_TRUE(std::get_if<materials::TemplateListItemModel>(&saves[0].input));
    }
}

// No package is local here, so the download stays pending and the cover is up, which is the state
// the button works on.
TEST_F(TemplateFlowTest, TheEyeButtonTogglesTheCoverAndItsIcon) {
    openTemplate(entry());
    ASSERT_FALSE(screen->downloadProgress->isHidden());
    const auto slash = ui::ImageAssets::named("eye_slash_fill");
    const auto eye = ui::ImageAssets::named("eye_fill");
    // If both lookups gave null, the icon checks below could pass by comparing null with null.
    ASSERT_TRUE(slash && eye);
    screen->previewThumbnailButton->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(screen->downloadProgress->isHidden());
    EXPECT_EQ(screen->previewThumbnailButton->image(ui::ControlState::Normal), slash);
    screen->previewThumbnailButton->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_FALSE(screen->downloadProgress->isHidden());
    EXPECT_EQ(screen->previewThumbnailButton->image(ui::ControlState::Normal), eye);
}

// Follows one user from the template through replace and undo to saving, checking after each step
// that the three layers keep their order.
TEST_F(TemplateFlowTest, ANewUserReplacesTheSubjectUndoesItAndSavesAllThreeLayers) {
    putLocal(kPackage, "zip");
    openTemplate(entry());
    ASSERT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"}));
    runBarOut();
    settle();
    auto photo = std::dynamic_pointer_cast<CutoutImageRenderView>(layerView(0));
    ASSERT_TRUE(photo);
    auto bubble = std::dynamic_pointer_cast<ModelReplaceIndicatorView>(photo->replaceIndicatorView());
    ASSERT_TRUE(bubble);

    EditorRoutes::PhotoPicked picked;
    // Stands in for the picker by keeping its callback, so the test decides when the photo
    // arrives.
    EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter&,
                                             const EditorRoutes::PhotoPickerRequest&,
                                             auto callback) { picked = std::move(callback); };
    tap(*bubble->button());
    settle();
    ASSERT_TRUE(picked);
    picked(fixtures::solid(200, 100, testkit::red), fixtures::solid(200, 100, testkit::red), nullptr, false);
    settle();
    auto replaced = std::dynamic_pointer_cast<CutoutEditRenderModel>(layerView(0)->editRenderModel());
    ASSERT_TRUE(replaced && replaced->cutoutModel);
    // The flag tells the template's own picture from one the user put in; it has to turn off here
    // and come back with the undo.
    EXPECT_FALSE(replaced->cutoutModel->isTemplate);
    EXPECT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"})) << "decorations stay above";
    EXPECT_EQ(kinds().back(), EditRecordType::replace);

    screen->undo();
    settle();
    auto back = std::dynamic_pointer_cast<CutoutEditRenderModel>(layerView(0)->editRenderModel());
    ASSERT_TRUE(back && back->cutoutModel);
    EXPECT_TRUE(back->cutoutModel->isTemplate);
    // The template's subject is 300 pixels wide and the red photo 200, so the width shows that the
    // picture itself came back and not just the flag.
    EXPECT_EQ(back->originalImage()->pixelWidth(), 300);
    EXPECT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"}));

    std::vector<EditorRoutes::SaveRequest> saves;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saves.push_back(std::move(request));
    };
    screen->saveButton->sendActions(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(runUntil([&] { return !saves.empty(); }));
    ASSERT_EQ(saves.size(), 1u);
    ASSERT_TRUE(saves[0].image);
    EXPECT_EQ(screen->renderViews().size(), 3u);
    // The sticker (blue) and the subject (green) are both in the saved picture.
    const auto bytes = fixtures::rgbaBytes(*saves[0].image);
    bool blue = false, green = false;
    // Walks the picture four bytes at a time as red, green, blue and alpha. The margins of 40 and
    // 200 allow for blended edges, and the white background passes neither test because its
    // channels are all high.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        blue |= bytes[i] < 40 && bytes[i + 1] < 40 && bytes[i + 2] > 200;
        green |= bytes[i] < 40 && bytes[i + 1] > 200 && bytes[i + 2] < 40;
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(green);
}

// The prepared folder stays set, so the package itself opens and the refusal can come only from
// its document: 1e308 / 1e-308 lies far beyond the largest double, about 1.8e308.
TEST_F(TemplateFlowTest, ADocumentSizeACanvasCannotTakeIsRefusedLikeACorruptPackage) {
    // Finite and positive, yet its aspect overflows.
    package.document(Json{{"width", 1e308}, {"height", 1e-308}, {"items", Json::array()}});
    openTemplate(entry());
    downloader->finish("package");
    const auto local = *materials::MaterialDownloader::localFileURL(kPackage);
    runBarOut();
    EXPECT_FALSE(std::filesystem::exists(local));
    EXPECT_TRUE(screen->renderViews().empty());
    EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
    EXPECT_TRUE(toastShown());
    EXPECT_TRUE(barsBack());
}

} // namespace

} // namespace editor
