/*
 * Checks how the font list is ordered, recognised and loaded, without putting a view on screen.
 * The ordering and recognition tests hand values straight to static functions of FontListView,
 * while the loading tests go through font.json in the configuration folder and the bundled list
 * behind it. That file is state the loading tests share, so they remove it themselves instead of
 * relying on the order in which tests run.
 */
#include "support/StylePageTest.h"

#include <text/Font/FontListView.h>

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>

#include <core/FileManager.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace text {
namespace {

namespace fs = std::filesystem;
using materials::FontModel;

// Built during static initialisation, so the temporary home is in place before a test asks for a
// path.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

FontModel font(std::string id, std::optional<std::string> locale) {
    FontModel model;
    model.packageID = std::move(id);
    model.fontLocale = std::move(locale);
    return model;
}

// An entry without an id shows as "?", so the result stays as long as the list and a failed
// comparison still shows where that entry stands.
std::vector<std::string> ids(const std::vector<FontModel>& fonts) {
    std::vector<std::string> result;
    for (const auto& f : fonts)
        result.push_back(f.packageID.value_or("?"));
    return result;
}

fs::path listFile() {
    return fs::path(foundation::FilePath::configurePath()) / "font.json";
}

// List order is kept inside a group, so a row is the list with some entries lifted to the front.
// For zh-Hans the zh_CN and zh-Hans entries lead (cn1, hans1, cn2), the other Chinese ones follow
// (tw1, zhx) and the rest start at en1. Chinese forms a second group for Chinese languages alone:
// under en, tw1 just keeps its place ahead of none1. With no language, the entries without a
// locale lead.
TEST(FontListOrder, FontsOfTheLanguageComeFirstThenChineseThenTheRestInListOrder) {
    const std::vector<FontModel> list{font("en1", "en"),    font("tw1", "zh_TW"), font("none1", std::nullopt),
                                      font("cn1", "zh_CN"), font("de1", "de"),    font("hans1", "zh-Hans"),
                                      font("en2", "en"),    font("cn2", "zh_CN"), font("none2", std::nullopt),
                                      font("zhx", "zh"),    font("in1", "in"),    font("id1", "id")};
    struct Case {
        std::optional<std::string> language;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases{
        // The list code of the language and the language's own code both count; other Chinese next.
        {"zh-Hans",
         {"cn1", "hans1", "cn2", "tw1", "zhx", "en1", "none1", "de1", "en2", "none2", "in1", "id1"}},
        {"zh-Hant",
         {"tw1", "cn1", "hans1", "cn2", "zhx", "en1", "none1", "de1", "en2", "none2", "in1", "id1"}},
        {"en", {"en1", "en2", "tw1", "none1", "cn1", "de1", "hans1", "cn2", "none2", "zhx", "in1", "id1"}},
        // The list code counts for Chinese languages only.
        {"id", {"id1", "en1", "tw1", "none1", "cn1", "de1", "hans1", "en2", "cn2", "none2", "zhx", "in1"}},
        {std::nullopt,
         {"none1", "none2", "en1", "tw1", "cn1", "de1", "hans1", "en2", "cn2", "zhx", "in1", "id1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.value_or("(none)"));
        EXPECT_EQ(ids(FontListView::orderFonts(list, c.language)), c.order);
    }
    EXPECT_TRUE(FontListView::orderFonts({}, "en").empty());
}

// Fields are optional, so [{}] passes, but a field of the wrong type, such as activeType given as
// a string, refuses the list, and one element that is no object refuses the good one beside it.
TEST(FontListOrder, OnlyANonEmptyListOfFontEntriesCountsAsAFontList) {
    struct Case {
        const char* body;
        bool accepted;
    };
    const std::vector<Case> cases{
        {R"([{"packageID": "a", "packageURL": "f/a.ttf"}])", true},
        {R"([{}])", true},
        {R"([])", false},
        {R"({"packageID": "a"})", false},
        {R"([{"activeType": "-1"}])", false},
        {R"([{"fontName": "a"}, 5])", false},
        {"<html>502 Bad Gateway</html>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(FontListView::isFontList(c.body), c.accepted);
    }
}

TEST(FontListLoading, TheLocalListWinsAndAnEmptyMissingOrBrokenOneFallsBackToTheBundledList) {
    const auto bundled = FontListView::loadFonts();
    fs::remove(listFile());
    // Loading again once the file is certainly gone proves that the first load gave the bundled
    // list and not a leftover font.json.
    ASSERT_EQ(FontListView::loadFonts(), bundled);
    ASSERT_GE(bundled.size(), 4u);

    ASSERT_TRUE(core::FileManager::writeAtomically(
        listFile(), R"([{"packageID": "one", "fontLocale": "xx"}, {"packageID": "two"}])"));
    // loadFonts orders what it reads by the current language, so the expected list goes through
    // orderFonts too and the check holds whatever that language is.
    EXPECT_EQ(ids(FontListView::loadFonts()),
              ids(FontListView::orderFonts({font("one", "xx"), font("two", std::nullopt)},
                                           foundation::LanguageUtil::currentLanguage())));

    for (const char* content : {"", "[]", "{}", R"([{"packageID": 7}])", "not json"}) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(core::FileManager::writeAtomically(listFile(), content));
        EXPECT_EQ(FontListView::loadFonts(), bundled);
    }
    fs::remove(listFile());
}

TEST(FontListLoading, WithoutABundledListTheFailureIsLoggedAndTheListIsEmpty) {
    fs::remove(listFile());
    LogCapture log;
    {
        BundleSwap bundle;
        // A boolean activeType keeps the bundled list from decoding, and with font.json removed
        // there is nothing left to fall back to.
        bundle.write("ios_font_packs.json", "[{\"activeType\": true}]");
        EXPECT_TRUE(FontListView::loadFonts().empty());
    }
    const auto lines = log.lines();
    // Exactly one line may carry both marks, so a failure logged twice fails the test just as a
    // silent one does.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("load font ") != std::string::npos &&
                                       line.find("loadData()") != std::string::npos;
                            }),
              1);
}

TEST(FontListLoading, TheBundledListOffersInterfaceFacesAndDownloadableFonts) {
    fs::remove(listFile());
    const auto fonts = FontListView::orderFonts(FontListView::loadFonts(), std::nullopt);
    int builtIn = 0;
    int downloadable = 0;
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.packageID.value_or("?"));
        ASSERT_TRUE(f.packageID);
        ASSERT_TRUE(f.fontName);
        EXPECT_TRUE(f.fullEditTabURL());
        // An activeType of -1 marks a face that is there without a download: it has no package URL
        // and is looked up by its packageID. The other entries need a URL, and their font must not
        // be found yet.
        if (f.activeType == -1) {
            ++builtIn;
            // Reported as it is: it must name a face the text layer finds.
            EXPECT_TRUE(gfx::Font::named(*f.packageID, 20)) << *f.packageID;
            EXPECT_FALSE(f.packageURL);
        } else {
            ++downloadable;
            ASSERT_TRUE(f.packageURL);
            EXPECT_FALSE(gfx::Font::named(*f.fontName, 20)) << "not on the device before its download";
        }
    }
    EXPECT_GE(builtIn, 2);
    EXPECT_GE(downloadable, 2);
    // The font of a new text is among the built-in entries.
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const FontModel& f) {
        return f.activeType == -1 && f.fontName == "SFUIText-Semibold";
    }));
}

} // namespace
} // namespace text
