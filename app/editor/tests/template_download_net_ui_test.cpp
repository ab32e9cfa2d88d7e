// The editor opening a template with the real material downloader, against a resource host on the
// loopback: the package as the material server sends it (a ZIP whose pictures have enciphered heads), a
// font and a filter package (its lookup table).
#include "support/EditorScreenFixture.h"
#include "support/TemplateFixtures.h"

#include <editor/TextRenderModel.h>

#include <materials/Managers/MaterialDownloader.h>
#include <materials/Template/DownloadProgressView.h>
#include <materials/Template/TemplateDownloadView.h>
#include <materials/Template/TemplateListItemModel.h>
#include <materials/testing/EncipheredMaterial.h>

#include <foundation/LanguageUtil.h>
#include <foundation/NetworkImagePlaceholder.h>
#include <foundation/NetworkImageView.h>
#include <foundation/testing/ProgramConfig.h>

#include <media/AnimationView.h>

#include <core/FileManager.h>
#include <core/URL.h>
#include <gfx/Font.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <net/HttpClient.h>
#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/Layer.h>
#include <ui/ProgressHUD.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>
#include <testkit/ZipWriter.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace editor {

namespace {

using fixtures::item;
using fixtures::Json;
using fixtures::pictureItem;
using fixtures::textItem;

const std::string kPackage = "t/sun/assets_sun.zip";
const std::string kFont = "fonts/DejaVuSerif.ttf";
const std::string kFilter = "filters/warm.png";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the OpenType sanitizer writes of `file`: a downloaded font is kept only as that.
std::string sanitized(const std::filesystem::path& file) {
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / ("sanitized-" + std::to_string(::getpid()) + ".font");
    const std::string command =
        "/usr/bin/ots-sanitize '" + file.string() + "' '" + output.string() + "' > /dev/null";
    const bool written = std::system(command.c_str()) == 0;
    const std::string bytes = written ? readAll(output) : std::string();
    std::filesystem::remove(output);
    return bytes;
}

std::string bytesOf(const std::optional<std::vector<std::uint8_t>>& encoded) {
    EXPECT_TRUE(encoded);
    return encoded ? std::string(encoded->begin(), encoded->end()) : std::string();
}

// A picture of noise: its PNG stays longer than both enciphered blocks (1,024 bytes at 0 and 8,192), so
// a package whose heads were not deciphered would not decode.
std::shared_ptr<gfx::Image> noise(int side, unsigned seed) {
    return fixtures::makeImage(side, side, [seed](int x, int y) {
        const unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
        return testkit::Pixel{int(h & 0xff), int((h >> 8) & 0xff), int((h >> 16) & 0xff), 255};
    });
}

// The resource host under "/res/": each path answers its body, held by its gate when it has one;
// anything else is 404.
class ResourceHost {
public:
    ResourceHost() {
        m_server.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Reply reply;
            {
                std::lock_guard lock(m_mutex);
                m_requested.push_back(request.path);
                auto found = m_replies.find(request.path);
                if (found == m_replies.end()) {
                    response.status = 404;
                    return;
                }
                reply = found->second;
            }
            if (reply.gate)
                reply.gate->wait();
            response.set_content(reply.body, "application/octet-stream");
        });
        m_server.start();
    }
    void serve(const std::string& path, std::string body, std::shared_ptr<testkit::Gate> gate = {}) {
        std::lock_guard lock(m_mutex);
        m_replies["/res/" + path] = Reply{std::move(body), std::move(gate)};
    }
    std::vector<std::string> requested() const {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }
    std::string url(std::string_view path) const { return m_server.url(path); }

private:
    struct Reply {
        std::string body;
        std::shared_ptr<testkit::Gate> gate;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_requested;
    testkit::LoopbackServer m_server;
};

// What another user of the downloads hears.
class Listener : public materials::MaterialDownloaderDelegate {
public:
    void didAddDownload(const core::URL&) override {}
    void didFailDownload(const core::URL& url) override { ended.push_back("fail " + url.encodedPath()); }
    void didCancelDownload(const core::URL& url) override { ended.push_back("cancel " + url.encodedPath()); }
    void didFinishDownload(const core::URL& url, const std::filesystem::path&, std::size_t) override {
        ended.push_back("finish " + url.encodedPath());
    }
    void didUpdateDownloadProgress(const core::URL&, const net::HttpProgress&, std::size_t) override {}

    std::vector<std::string> ended;
};

class TemplateDownloadTest : public fixtures::EditorScreenTest {
protected:
    static void SetUpTestSuite() {
        // The editor reads the program's configuration, whose refused remote fetch points the resource
        // host at the fallback: let that land before the tests point it at hosts of their own.
        EXPECT_TRUE(foundation::testing::programConfigOnFallbackHost());
    }

    TemplateDownloadTest() {
        core::UserDefaults::standard().setString("kResourceHost", resources.url("/res/"));
        resources.serve("t/sun.png",
                        bytesOf(gfx::ImageEncoder::png(*fixtures::solid(90, 160, testkit::blue))));
    }
    ~TemplateDownloadTest() override {
        ui::ProgressHUD::dismiss();
        // No transfer may outlive the test: its report would reach the next one.
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        runTurns(2);
        core::UserDefaults::standard().removeObject("kResourceHost");
    }

    // The package as the material server makes it: a folder holding the document and the pictures, each
    // picture with its heads enciphered.
    std::string packageZip() {
        auto subject = pictureItem("subj", "subject.png", item(0, 0, 600, 600));
        subject["type"] = "model";
        auto deco = pictureItem("deco", "deco.png", item(300, -500, 300, 300));
        deco["image"]["filter"] = Json{{"id", "warm"}, {"packageURL", kFilter}, {"intensity", 0.6}};
        auto text = textItem("words", "Sunny", 200, item(0, 600, 800, 200));
        text["text"]["font"] = Json{{"fontName", "DejaVuSerif"}};
        const Json document{{"width", 1080},
                            {"height", 1920},
                            {"background", {{"colors", {"#FFFFFF"}}}},
                            {"items", {subject, deco, text}}};
        const auto zip = work / "assets_sun.zip";
        testkit::writeZip(
            zip, {{"sun/", ""},
                  {"sun/config.json", document.dump()},
                  {"sun/subject.png",
                   materials::fixtures::encipherHead(bytesOf(gfx::ImageEncoder::png(*subjectPicture)))},
                  {"sun/deco.png",
                   materials::fixtures::encipherHead(bytesOf(gfx::ImageEncoder::png(*decoPicture)))}});
        return readAll(zip);
    }
    static materials::TemplateListItemModel entry() {
        materials::TemplateListItemModel item;
        item.id = "sun";
        item.name = "Sunny";
        item.ratio = {9, 16, "9:16"};
        item.thumbnail.list.light = "t/sun.png";
        item.resourcePath = kPackage;
        item.fonts = std::vector<std::string>{kFont};
        item.filters = std::vector<std::string>{kFilter};
        return item;
    }
    // The editor on a template entry, presented over a root screen, with its own real downloader.
    void openTemplate(const materials::TemplateListItemModel& item) {
        root = ui::make<ui::ViewController>();
        present(root);
        screen = ui::make<EditViewController>();
        screen->from = foundation::OperationEntry::template_;
        screen->defaultData = item;
        root->present(screen, false);
        runTurns(2);
    }
    static std::filesystem::path local(const std::string& path) {
        return *materials::MaterialDownloader::localFileURL(path);
    }
    bool coverShown() const {
        return !screen->downloadProgress->isHidden() && !screen->cancelButtonContainer->isHidden() &&
               screen->topBar->isHidden() && screen->editBarView->isHidden();
    }
    bool barsBack() const {
        return screen->downloadProgress->isHidden() && screen->cancelButtonContainer->isHidden() &&
               !screen->topBar->isHidden() && !screen->editBarView->isHidden();
    }

    ResourceHost resources;
    testkit::TemporaryFolder work;
    std::shared_ptr<gfx::Image> subjectPicture = noise(120, 1);
    std::shared_ptr<gfx::Image> decoPicture = noise(100, 2);
    // A filter's package is its lookup table (512 × 512), stored plain.
    std::string filterTable = bytesOf(gfx::ImageEncoder::png(*fixtures::makeImage(512, 512, [](int x, int y) {
        return testkit::Pixel{x / 2, y / 2, (x + y) / 4, 255};
    })));
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(TemplateDownloadTest, ATemplateFromTheHostOpensBehindItsCoverWithItsPicturesFontAndFilter) {
    const std::string font = readAll(kDejaVu);
    ASSERT_FALSE(font.empty());
    resources.serve(kFont, font);
    resources.serve(kFilter, filterTable);
    resources.serve(kPackage, packageZip());
    ASSERT_FALSE(gfx::Font::named("DejaVuSerif", 20)) << "only a registered file provides it";

    openTemplate(entry());
    EXPECT_TRUE(coverShown());
    EXPECT_TRUE(screen->renderViews().empty());
    // The cover shows the entry's thumbnail while the downloads run; then the bar runs out on the clock
    // and the template replaces the cover.
    auto opened = [&] { return screen->renderViews().size() == 3 && barsBack(); };
    ASSERT_TRUE(
        runUntil([&] { return screen->downloadProgress->imageView()->image() != nullptr || opened(); }));
    const auto& downloader = *screen->templateFlow().templateDownloader();
    ASSERT_TRUE(runUntil([&] { return downloader.taskList().empty() && !downloader.isDownloading(); }));
    EXPECT_TRUE(coverShown()) << "the bar runs out first";
    advance(1.6);
    runTurns(2);
    ASSERT_TRUE(opened());
    const auto requested = resources.requested();
    auto position = [&](const std::string& path) {
        return std::find(requested.begin(), requested.end(), "/res/" + path) - requested.begin();
    };
    EXPECT_LT(position(kFont), position(kPackage)) << "materials come before the package";
    EXPECT_LT(position(kFilter), position(kPackage));
    EXPECT_LT(position(kPackage), std::ptrdiff_t(requested.size()));

    EXPECT_EQ(canvasIds(), (std::vector<std::string>{"subj", "deco", "words"}));
    EXPECT_EQ(kinds(), std::vector<EditRecordType>{EditRecordType::init});
    // The pictures were deciphered: the subject is the very picture the package was made from.
    auto subject = std::dynamic_pointer_cast<CutoutEditRenderModel>(screen->editModel().renderData[0]);
    ASSERT_TRUE(subject && subject->originalImage());
    EXPECT_TRUE(subject->canReplace);
    EXPECT_EQ(fixtures::rgbaBytes(*subject->originalImage()), fixtures::rgbaBytes(*subjectPicture));
    // The downloaded font draws the text.
    auto text = std::dynamic_pointer_cast<TextRenderModel>(screen->editModel().renderData[2]);
    ASSERT_TRUE(text && text->renderData);
    EXPECT_EQ(text->renderData->font.postScriptName(), "DejaVuSerif");
    EXPECT_EQ(core::FileManager::readFile(local(kFont)), sanitized(kDejaVu));
    // The filter package landed at its path and the sticker's filter reads its table.
    const auto& filter = screen->editModel().renderData[1]->filter;
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->id, "warm");
    EXPECT_DOUBLE_EQ(filter->filterIntensity, 0.6);
    ASSERT_TRUE(filter->filterTableURL);
    EXPECT_TRUE(gfx::ImageDecoder::decodeFile(filter->filterTableURL->path()));
    EXPECT_EQ(core::FileManager::readFile(local(kFilter)), filterTable);
    EXPECT_TRUE(std::filesystem::exists(local(kPackage))) << "kept for the next opening";
    EXPECT_TRUE(screen->templateFlow().templateDownloader()->taskList().empty());
}

TEST_F(TemplateDownloadTest, CancelEndsOnlyThisEditorsDownloadsAndAnotherDownloaderCarriesOn) {
    // A package of its own: nothing of another test's downloads may stand in for it.
    const std::string package = "t/moon/assets_moon.zip";
    auto gate = std::make_shared<testkit::Gate>();
    resources.serve(package, packageZip(), gate);
    resources.serve("other/list.bin", "other's bytes", gate);
    auto listener = std::make_shared<Listener>();
    auto other = materials::MaterialDownloader::create();
    other->setDelegate(listener);
    ASSERT_TRUE(other->download("other/list.bin"));

    auto item = entry();
    item.resourcePath = package;
    item.fonts.reset();
    item.filters.reset();
    openTemplate(item);
    ASSERT_TRUE(coverShown());
    ASSERT_TRUE(runUntil([&] { return gate->waiting() == 2; })) << "both transfers under way";

    screen->downloadCancelButton->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the editor is dismissed";
    EXPECT_TRUE(screen->templateFlow().templateDownloader()->taskList().empty());
    // The cancelled transfer reports its end from the network thread, so it may take a few turns.
    EXPECT_TRUE(runUntil([&] { return !screen->templateFlow().templateDownloader()->isDownloading(); }));
    EXPECT_EQ(other->taskList().size(), 1u) << "the other downloader's task runs on";
    EXPECT_TRUE(other->isDownloading());

    gate->open();
    ASSERT_TRUE(runUntil([&] { return !listener->ended.empty(); }));
    EXPECT_EQ(listener->ended, std::vector<std::string>{"finish /res/other/list.bin"});
    EXPECT_EQ(core::FileManager::readFile(local("other/list.bin")), "other's bytes");
    EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
    runTurns(2);
    EXPECT_FALSE(std::filesystem::exists(local(package))) << "the cancelled package never lands";
    EXPECT_TRUE(screen->renderViews().empty());
    EXPECT_TRUE(kinds().empty());
}

TEST_F(TemplateDownloadTest, AFailedOpeningSaysSoOnceTheEditorIsInPlaceAndStopsTheBarUntilCancel) {
    struct Case {
        const char* name;
        std::string host;
    };
    const Case cases[] = {
        {"the host answers 404", resources.url("/res/")},
        {"the connection is refused", "http://127.0.0.1:9/res/"},
        // Not a usable resource host: the app's own stands in, which this machine cannot reach either.
        {"the host is not a usable address", "ftp://127.0.0.1:9/res/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ownHost = std::string(c.name) != "the host is not a usable address";
        core::UserDefaults::standard().setString("kResourceHost", c.host);
        auto item = entry();
        item.resourcePath = "t/none/assets_none.zip";
        item.fonts.reset();
        item.filters.reset();
        root = ui::make<ui::ViewController>();
        present(root);
        screen = ui::make<EditViewController>();
        screen->from = foundation::OperationEntry::template_;
        screen->defaultData = item;
        // Opened as the home screen opens it: sliding up.
        root->present(screen, true);
        const std::string failed = foundation::LanguageUtil::stringWithKey("download_failed");
        auto toastOnTop = [&] {
            auto hud = ui::ProgressHUD::current();
            return ui::ProgressHUD::isVisible() && hud && hud->status() == failed && hud->window() &&
                   hud->window()->subviews().back().get() == hud.get();
        };
        auto& bar = *screen->downloadProgress->progress();
        // The failure arrives while the editor still slides in: the half-second toast waits for it.
        ASSERT_TRUE(runUntil([&] { return bar.isHalted(); }));
        EXPECT_NE(screen->appearanceState(), ui::ViewController::AppearanceState::Appeared);
        EXPECT_FALSE(toastOnTop()) << "a toast over a sliding page goes unread";
        // The slide ends: a toast shown then is still up a moment later.
        for (int step = 0;
             step < 40 && screen->appearanceState() != ui::ViewController::AppearanceState::Appeared; ++step)
            advance(0.02);
        ASSERT_EQ(screen->appearanceState(), ui::ViewController::AppearanceState::Appeared);
        EXPECT_TRUE(toastOnTop()) << "the toast shows once the editor is in place";
        // It stays readable above the editor for the toast's time (half a second).
        for (double shown = 0.1; shown < 0.45; shown += 0.1) {
            advance(0.1);
            EXPECT_TRUE(toastOnTop()) << "after " << shown << " s";
        }

        // The bar that can no longer finish has stopped and gone; the cover waits for the user's Cancel.
        settle();
        advance(2);
        if (ownHost) {
            EXPECT_TRUE(coverShown());
            EXPECT_TRUE(bar.isHidden());
            const double stoppedAt = bar.timerProgress();
            EXPECT_LT(stoppedAt, 1);
            advance(2);
            EXPECT_EQ(bar.timerProgress(), stoppedAt) << "the bar still creeps";
            const auto& cover = *screen->downloadProgress->imageView();
            EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
            runTurns(2);
            if (!cover.image()) {
                EXPECT_FALSE(cover.placeholderView()->animationView()->isAnimationPlaying())
                    << "the cover that could not be had still shimmers";
            }
            screen->downloadCancelButton->sendActions(ui::ControlEvent::TouchUpInside);
            settle();
        } else {
            // Nothing is left queued or running: the editor keeps its empty canvas.
            EXPECT_TRUE(screen->templateFlow().templateDownloader()->taskList().empty());
            EXPECT_FALSE(screen->templateFlow().templateDownloader()->isDownloading());
            screen->dismiss(false);
            settle();
        }
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        ui::ProgressHUD::dismiss();
        settle();
    }
    // Opening it again asks the host again.
    core::UserDefaults::standard().setString("kResourceHost", resources.url("/res/"));
    const auto asked = [&] {
        auto requested = resources.requested();
        return std::count(requested.begin(), requested.end(), "/res/t/none/assets_none.zip");
    };
    const auto before = asked();
    auto item = entry();
    item.resourcePath = "t/none/assets_none.zip";
    item.fonts.reset();
    item.filters.reset();
    openTemplate(item);
    EXPECT_TRUE(runUntil([&] { return asked() == before + 1; }));
}

} // namespace

} // namespace editor
