/*
 * Drives a font list page against a loopback HTTP server and checks what each transfer leaves
 * behind: the file on disk, the reported name, the selection, the progress ring and the download
 * icon. A typical test sets the server's reply, makes the page, taps an item and runs the main
 * loop until the outcome shows. The list file has to be in place before a page is made, because
 * the page reads it then. Server request counts, reports and the stored resource host outlast a
 * single page, so tests that loop over cases compare against earlier counts and reset the rest.
 */
#include "support/FontListTest.h"

#include <text/Font/FontDisplayName.h>
#include <text/Render/TextRenderData.h>

#include <core/Bundle.h>

#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <ui/Label.h>

#include <testkit/TemporaryFolder.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

namespace text {
namespace {

namespace fs = std::filesystem;

// Built during static initialisation, so the folder exists before any fixture is constructed, and
// one folder serves the whole test process.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// What the OpenType sanitizer writes of `file`: a downloaded font is kept only as that.
std::string sanitizedBytes(const fs::path& file) {
    // Deleted on return, which is why the result is read into a string before leaving.
    const testkit::TemporaryFolder folder;
    const fs::path output = folder.path() / "sanitized.font";
    // The single quotes keep a path with spaces as one shell argument.
    const std::string command =
        "/usr/bin/ots-sanitize '" + file.string() + "' '" + output.string() + "' > /dev/null";
    // A failed run gives an empty string, which cannot equal a stored font that has content, so
    // the comparing test fails instead of passing by accident.
    if (std::system(command.c_str()) != 0)
        return {};
    return fontBytes(output);
}

// Positions of the entries in fixtureList(); they double as item numbers in index paths, so
// reordering that list means changing these too.
constexpr int kBuiltIn = 0;
constexpr int kSerif = 1;
constexpr int kBroken = 2;
constexpr int kInterCopy = 3;
constexpr const char* kListPath = "/res/corvane/font/ios_font_packs.json";

std::string fixtureList() {
    using nlohmann::json;
    // A packageURL is relative to the resource host: "fonts/DejaVuSerif.ttf" is requested as
    // /res/fonts/DejaVuSerif.ttf. The first entry has none, so there is nothing to download for
    // it.
    return json::array({
                           {{"activeType", -1},
                            {"packageID", "SFUIText-Semibold"},
                            {"fontName", "SFUIText-Semibold"}},
                           {{"fontName", "Serif"},
                            {"packageURL", "fonts/DejaVuSerif.ttf"},
                            {"editTabUrl", "previews/serif.png"}},
                           {{"fontName", "Broken"}, {"packageURL", "fonts/Broken.ttf"}},
                           {{"fontName", "InterCopy"}, {"packageURL", "fonts/InterCopy.otf"}},
                       })
        .dump();
}

// The font page with its own download queue against the loopback resource host.
class FontDownloadTest : public FontListTest {
protected:
    // Written in the constructor so that it precedes every makeList(). EXPECT is used because
    // ASSERT returns from the function, which a constructor does not allow.
    FontDownloadTest() { EXPECT_TRUE(core::FileManager::writeAtomically(listFile(), fixtureList())); }

    // Each call also makes the page ask the host for kListPath, which the refresh test counts.
    std::shared_ptr<FontListView> makeList() {
        return show(ui::make<FontListView>(gfx::Rect{0, 100, kWidth, kHeight}));
    }

    // Waits until every transfer ended and its reports ran.
    void settleTransfers() {
        // On a timeout ASSERT leaves only this helper; the failure is recorded, but the calling
        // test carries on.
        ASSERT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }, 20));
        // The active count can reach zero before the result is handed to the page, so queued
        // main-loop work still has to run before anything is checked.
        core::RunLoop::main().drainMain();
        runTurns();
    }
};

TEST_F(FontDownloadTest, AServedFontIsDownloadedRegisteredSelectedAndDrawnWith) {
    server.serve("/res/fonts/DejaVuSerif.ttf", 200, fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
    auto list = makeList();
    tapItem(*list, kSerif);
    // While a download runs, the map holds one entry keyed by the full URL; it is checked before
    // the loop turns, so the transfer cannot have ended yet.
    ASSERT_EQ(list->indexPathMap().size(), 1u);
    EXPECT_EQ(list->indexPathMap().begin()->first, server.url("/res/fonts/DejaVuSerif.ttf"));
    EXPECT_FALSE(iconShown(*cell(*list, kSerif)));

    ASSERT_TRUE(runUntil([&] { return !reports.empty(); }, 20));
    EXPECT_EQ(reports, (std::vector<std::string>{"DejaVuSerif"}));
    EXPECT_EQ(server.requests("/res/fonts/DejaVuSerif.ttf"), 1);
    EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, kSerif}));
    EXPECT_TRUE(list->progressMap().empty());
    auto* shown = cell(*list, kSerif);
    EXPECT_TRUE(ringShown(*shown));
    EXPECT_DOUBLE_EQ(ringEnd(*shown), 1);
    EXPECT_FALSE(iconShown(*shown));
    // The stored bytes are compared with the sanitizer's output, not with the bytes served.
    EXPECT_EQ(core::FileManager::readFile(downloaded("fonts/DejaVuSerif.ttf")),
              sanitizedBytes(kDejaVuFolder / "DejaVuSerif.ttf"));

    TextModel model;
    // The reported name has to work as a model's fontName, which shows that the font was
    // registered and not merely saved.
    model.fontName = reports.front();
    const TextRenderData data(model);
    EXPECT_EQ(data.font.family(), "DejaVu Serif");
    // Rules out that drawing fell back to the system font.
    EXPECT_NE(data.font.postScriptName(), gfx::Font::systemFont(20).postScriptName());

    // On the device now: reported at once, nothing fetched again.
    tapItem(*list, kSerif);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(server.requests("/res/fonts/DejaVuSerif.ttf"), 1);
}

TEST_F(FontDownloadTest, CellsShowThePreviewFromTheResourceHost) {
    // Any bundled picture will do as the preview; only its arrival in the cell matters.
    auto png = core::FileManager::readFile(core::Bundle::main().bundlePath() / "Remove/images/img_0.png");
    ASSERT_TRUE(png);
    server.serve("/res/previews/serif.png", 200, *png);
    auto list = makeList();
    ASSERT_TRUE(runUntil(
        [&] {
            auto preview = cell(*list, kSerif)->imageView.lock();
            return preview && preview->image();
        },
        20));
    EXPECT_EQ(server.requests("/res/previews/serif.png"), 1);
    EXPECT_TRUE(cell(*list, kSerif)->nameLabel.lock()->isHidden()) << "the picture names the font";
    // An entry without a preview shows none.
    EXPECT_FALSE(cell(*list, kBuiltIn)->imageView.lock()->image());
}

TEST_F(FontDownloadTest, AFailedDownloadLeavesNoFileBringsTheIconBackAndTheNextTapAsksAgain) {
    const std::string path = "/res/fonts/DejaVuSerif.ttf";
    struct Case {
        const char* name;
        // A closed port in place of the resource host refuses the connection.
        bool closedPort;
    };
    const Case cases[] = {{"the host answers 500", false}, {"the connection is refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because the previous round ended with the path answering 200.
        server.serve(path, 500, "server error page");
        // Counts carry over between rounds. The first goes 0, 1 after the failure, 2 after the
        // retry; the second starts at 2, stays there while the port is closed, and reaches 3.
        const int before = server.requests(path);
        auto list = makeList();
        // Changed after the page is made, so only the tap meets the closed port. The same page
        // later succeeds once the host is restored, so the address is looked up anew for each tap.
        if (c.closedPort)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        tapItem(*list, kSerif);
        // A failure reports nothing, so the emptied map is the sign that the page has heard of the
        // end.
        ASSERT_TRUE(runUntil([&] { return list->indexPathMap().empty(); }, 20));
        settleTransfers();
        EXPECT_EQ(server.requests(path), before + (c.closedPort ? 0 : 1));
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(list->selectedIndexPath());
        EXPECT_TRUE(list->progressMap().empty());
        auto* shown = cell(*list, kSerif);
        EXPECT_FALSE(ringShown(*shown));
        EXPECT_TRUE(iconShown(*shown));
        EXPECT_FALSE(fs::exists(downloaded("fonts/DejaVuSerif.ttf")));

        // Tapping again starts a new request, which now succeeds.
        pointResourceHostAtServer();
        server.serve(path, 200, fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
        tapItem(*list, kSerif);
        ASSERT_TRUE(runUntil([&] { return !reports.empty(); }, 20));
        EXPECT_EQ(server.requests(path), before + (c.closedPort ? 1 : 2));
        settleTransfers();
        // With the file left in place the next round's tap would select the font at once and send
        // no request.
        fs::remove(downloaded("fonts/DejaVuSerif.ttf"));
        reports.clear();
    }
}

TEST_F(FontDownloadTest, TilesWhosePreviewCannotBeHadShowTheFontsName) {
    struct Case {
        const char* name;
        // A closed port in place of the resource host refuses the connection.
        bool closedPort;
    };
    // The host has no preview for the serif font, and the built-in one names none.
    const Case cases[] = {{"the host answers 404", false}, {"the connection is refused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.requests("/res/previews/serif.png");
        // Set before the page is made, unlike in the download test, because previews are requested
        // without a tap.
        if (c.closedPort)
            core::UserDefaults::standard().setString("kResourceHost", "http://127.0.0.1:9/res/");
        auto list = makeList();
        if (!c.closedPort) {
            // A refused connection never reaches the server, so only the 404 case can be awaited
            // by its count.
            ASSERT_TRUE(
                runUntil([&] { return server.requests("/res/previews/serif.png") == before + 1; }, 20));
        }
        settleTransfers();
        for (int item : {kBuiltIn, kSerif, kBroken}) {
            SCOPED_TRACE(item);
            auto* shown = cell(*list, item);
            ASSERT_NE(shown, nullptr);
            auto name = shown->nameLabel.lock();
            ASSERT_TRUE(name);
            EXPECT_TRUE(runUntil([&] { return !name->isHidden(); }));
            EXPECT_EQ(name->text(), fontDisplayName(list->fonts()[std::size_t(item)]));
            EXPECT_FALSE(shown->imageView.lock()->image());
        }
        // Takes this round's page off screen before the host is restored for the next one.
        list->removeFromSuperview();
        pointResourceHostAtServer();
    }
}

TEST_F(FontDownloadTest, ATileWithoutPreviewNamesTheFamilyWholeAndClearOfTheDownloadIcon) {
    using nlohmann::json;
    struct Case {
        json entry;
        const char* shown;
    };
    // The entries of the app's own list, and what a person reads for them.
    const std::vector<Case> cases{
        {{{"activeType", -1}, {"packageID", "SFUIText-Semibold"}, {"fontName", "SFUIText-Semibold"}},
         "Inter Semibold"},
        {{{"activeType", -1}, {"packageID", "SFUIText-Heavy"}, {"fontName", "SFUIText-Heavy"}},
         "Inter Heavy"},
        {{{"fontName", "DejaVuSerif"}, {"packageID", "dejavu_serif"}, {"packageURL", "f/DejaVuSerif.ttf"}},
         "DejaVu Serif"},
        {{{"fontName", "DejaVuSansMono"},
          {"packageID", "dejavu_sans_mono"},
          {"packageURL", "f/DejaVuSansMono.ttf"}},
         "DejaVu Sans Mono"},
        {{{"fontName", "DejaVuSerif-Bold"},
          {"packageID", "dejavu_serif_bold"},
          {"packageURL", "f/DejaVuSerif-Bold.ttf"}},
         "DejaVu Serif Bold"},
        // Without an identifier that spells it, the name splits at its capitals.
        {{{"fontName", "CormorantGaramond-SemiBold"}, {"packageURL", "f/Cormorant.ttf"}},
         "Cormorant Garamond Semi Bold"},
    };
    json entries = json::array();
    for (const auto& c : cases)
        entries.push_back(c.entry);
    // Replaces the list the fixture's constructor wrote; the page made next reads this one.
    ASSERT_TRUE(core::FileManager::writeAtomically(listFile(), entries.dump()));
    auto list = makeList();
    settleTransfers();
    for (std::size_t item = 0; item < cases.size(); ++item) {
        SCOPED_TRACE(cases[item].shown);
        auto* shown = cell(*list, int(item));
        ASSERT_NE(shown, nullptr);
        auto name = shown->nameLabel.lock();
        ASSERT_TRUE(name);
        ASSERT_TRUE(runUntil([&] { return !name->isHidden(); }));
        EXPECT_EQ(name->text(), cases[item].shown);
        // The bounds measured below are only settled after layout.
        shown->layoutIfNeeded();
        // Whole, as the label draws it: no line left out, shrunk at most to its smallest scale, and no
        // word broken over two lines.
        const gfx::Rect room = name->bounds();
        gfx::TextLayout layout(name->effectiveText(), room.size, name->numberOfLines());
        double scale = 1;
        // If the text does not fit at full size, the layout is repeated at the reduced scale; a 20
        // point font at scale 0.8 is then probed at 16 points.
        if (layout.isTruncated()) {
            scale = layout.shrinkToFitScale(name->minimumScaleFactor());
            layout = layout.scaled(scale);
        }
        EXPECT_FALSE(layout.isTruncated()) << "lines are cut";
        auto probe = ui::make<ui::Label>();
        probe->setFont(name->font().withSize(name->font().pointSize() * scale));
        std::string word;
        std::istringstream words(name->text());
        // Each word is measured alone: "DejaVu Sans Mono" gives three widths, and one wider than
        // the label would have to be split.
        while (words >> word) {
            probe->setText(word);
            EXPECT_LE(probe->sizeThatFits({0, 0}).width, room.width()) << word << " is broken";
        }
        // Clear of the download icon, which a font still to download shows in its corner.
        auto icon = shown->downloadImageView.lock();
        ASSERT_TRUE(icon);
        // Both frames are converted to the cell's coordinates, since rectangles from different
        // views cannot be compared directly.
        const gfx::Rect label = name->convert(name->bounds(), shown);
        const gfx::Rect mark = icon->convert(icon->bounds(), shown);
        EXPECT_FALSE(label.intersects(mark)) << "the download icon covers the name";
    }
}

// As a file that is not a font: nothing reported, the font selected all the same; the file is removed. A
// font whose PostScript name an interface font answers to goes on with that font: its name is reported, and
// the file stays.
TEST_F(FontDownloadTest, AServedFileThatIsNoUsableFontIsRemovedReportsNothingAndIsSelected) {
    server.serve("/res/fonts/Broken.ttf", 200, "<html>this is no font</html>");
    server.serve("/res/fonts/InterCopy.otf", 200, fontBytes(kInterRegular));
    auto list = makeList();
    // Starts from another selected item, so the selection checked below must come from the row's
    // own tap.
    tapItem(*list, kBuiltIn);
    reports.clear();
    const struct {
        int item;
        std::vector<std::string> reported;
        bool kept;
    } rows[] = {{kBroken, {}, false}, {kInterCopy, {"Inter-Regular"}, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        reports.clear();
        // Only entries with a packageURL may appear in the rows, as value() throws on an empty
        // optional.
        const std::string package = list->fonts()[std::size_t(row.item)].packageURL.value();
        tapItem(*list, row.item);
        ASSERT_TRUE(runUntil([&] { return server.requests("/res/" + package) == 1; }, 20));
        // The client's count drops before the end is handed on: wait for the page to hear of it.
        ASSERT_TRUE(runUntil([&] { return list->indexPathMap().empty(); }, 20));
        settleTransfers();
        EXPECT_EQ(reports, row.reported);
        EXPECT_EQ(list->selectedIndexPath(), (ui::IndexPath{0, row.item}));
        EXPECT_EQ(fs::exists(downloaded(package)), row.kept);
        EXPECT_TRUE(ringShown(*cell(*list, row.item)));
    }
    // Neither the rejected file nor the copy of Inter may disturb the interface font.
    EXPECT_EQ(gfx::Font::systemFont(20).postScriptName(), "Inter-Regular");
}

TEST_F(FontDownloadTest, UnreachableSendsNoRequest) {
    // The font is available on the server, so a count of zero means that the page never asked.
    server.serve("/res/fonts/DejaVuSerif.ttf", 200, fontBytes(kDejaVuFolder / "DejaVuSerif.ttf"));
    auto list = makeList();
    setReachable(false);
    tapItem(*list, kSerif);
    settleTransfers();
    EXPECT_EQ(server.requests("/res/fonts/DejaVuSerif.ttf"), 0);
    // The tapped item is remembered as the one to select, though nothing was fetched or reported.
    EXPECT_EQ(list->shouldSelectIndexPath(), (ui::IndexPath{0, kSerif}));
    EXPECT_TRUE(ui::ProgressHUD::current());
    EXPECT_TRUE(reports.empty());
}

TEST_F(FontDownloadTest, TheRefreshedListIsReadByTheNextListAndABadReplyKeepsTheOldFile) {
    const std::string refreshed =
        nlohmann::json::array({{{"packageID", "fresh"}, {"fontName", "Fresh"}}}).dump();
    server.serve(kListPath, 200, refreshed);
    auto first = makeList();
    ASSERT_EQ(first->fonts().size(), 4u) << "the list made now reads the old file";
    ASSERT_TRUE(runUntil([&] { return core::FileManager::readFile(listFile()) == refreshed; }, 20));
    auto second = makeList();
    ASSERT_EQ(second->fonts().size(), 1u);
    EXPECT_EQ(second->fonts()[0].packageID, "fresh");
    // The second page sends its own refresh; it must finish before the replies change, or it would
    // be counted among the cases below.
    ASSERT_TRUE(runUntil([&] { return server.requests(kListPath) == 2; }, 20));
    settleTransfers();

    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // The first body is a well-formed list, so its status alone must cause the rejection; the
    // other two arrive with 200 and must be rejected for their content.
    const std::vector<Case> cases{
        {"an error status", 500, fixtureList()},
        {"an error page", 200, "<html>gateway timeout</html>"},
        {"an empty list", 200, "[]"},
    };
    int requests = server.requests(kListPath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(kListPath, c.status, c.body);
        makeList();
        // Starts at 2 and rises by one per page, so the three cases wait for 3, 4 and 5.
        ++requests;
        ASSERT_TRUE(runUntil([&] { return server.requests(kListPath) >= requests; }, 20));
        settleTransfers();
        EXPECT_EQ(core::FileManager::readFile(listFile()), refreshed);
    }
}

} // namespace
} // namespace text
