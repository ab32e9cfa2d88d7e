/*
 * Checks how a TemplateListHandler picks between the downloaded and the built-in list and hands
 * the result over in two steps: preload during the call, allData one run loop turn later. The
 * fixture writes both files into a temporary folder, and the Handler subclass feeds their paths to
 * the code under test. load() performs a whole load, lets the later turns pass and returns what
 * the two closures received.
 */
#include <materials/Template/TemplateListHandler.h>

#include <core/FileManager.h>
#include <core/Json.h>
#include <core/Logger.h>

#include <testkit/ManualClockTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace materials {

namespace {

using core::json::Json;

// A category that keeps its templates in order.
Json category(const std::string& id, std::optional<std::int64_t> fixedPosition = {}) {
    Json entry{{"id", id + "-t"},
               {"ratio", {{"width", 1}, {"height", 1}}},
               {"thumbnail", {{"list", {{"light", "x.png"}}}}}};
    // The fixed sort keeps the shuffle out of these tests, and the single template keeps the
    // category from being dropped as empty.
    Json result{{"name", id}, {"id", id}, {"fixedSort", true}, {"templates", Json::array({entry})}};
    if (fixedPosition)
        result["fixedPosition"] = *fixedPosition;
    return result;
}

Json categories(const std::string& prefix, int count) {
    Json lists = Json::array();
    for (int i = 0; i < count; ++i)
        lists.push_back(category(prefix + std::to_string(i)));
    return lists;
}

std::vector<std::string> ids(const std::vector<TemplateListModel>& lists) {
    std::vector<std::string> result;
    for (const auto& list : lists)
        result.push_back(list.id);
    return result;
}

// The range is half open: ids("c", 0, 10) gives c0 to c9.
std::vector<std::string> ids(const std::string& prefix, int from, int to) {
    std::vector<std::string> result;
    for (int i = from; i < to; ++i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

// Overrides the one hook through which the base class learns its file paths, app version, country
// and source of random numbers.
class Handler : public TemplateListHandler {
public:
    explicit Handler(TemplateListContext context) : m_context(std::move(context)) {}

protected:
    TemplateListContext templateListContext() const override { return m_context; }

private:
    TemplateListContext m_context;
};

class TemplateListHandlerTest : public testkit::ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The folder is a member and exists before SetUp() runs, so the log can go into it.
        core::Logger::setLogFile(folder / "log.txt");
    }
    void TearDown() override {
        // Must happen here: the folder is destroyed after TearDown(), and the log file inside it
        // has to be closed by then.
        core::Logger::closeLogFile();
        ManualClockTest::TearDown();
    }

    void writeDownloaded(const std::string& text) { folder.write("configure/template.json", text); }
    void writeBuiltIn(const std::string& text) { folder.write("bundle/ios_template_packs.json", text); }

    // Returns a new handler per call. The tests use it as a temporary that is gone at the end of
    // the statement, so the later allData call must not depend on the handler being alive.
    Handler handler() const {
        return Handler(TemplateListContext{folder / "configure/template.json",
                                           folder / "bundle/ios_template_packs.json", "3.0", "DE",
                                           TemplateListContext::seededRandomIndex(3)});
    }

    // Counts from the start of the log, which grows during a test, so a test with several loads
    // has to compare the counts before and after.
    std::size_t errorLines() const {
        auto log = folder.read("log.txt").value_or("");
        std::size_t count = 0;
        for (std::size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1))
            ++count;
        return count;
    }

    // One outer entry per call, holding the ids it brought. This keeps a call with an empty list,
    // {{}}, apart from no call at all, {}.
    struct Calls {
        std::vector<std::vector<std::string>> preload;
        std::vector<std::vector<std::string>> allData;
    };
    // Loads with 10; records what each closure got, and what preload got before the call returned.
    Calls load(int with = 10) {
        // The closures share ownership of the record, because the handler may keep them until
        // after the call has returned.
        auto calls = std::make_shared<Calls>();
        handler().loadTemplate(
            with, [calls](const auto& lists) { calls->preload.push_back(ids(lists)); },
            [calls](const auto& lists) { calls->allData.push_back(ids(lists)); });
        // A copy taken before the run loop turns; comparing it with the final record shows that
        // preload got nothing afterwards.
        Calls atReturn = *calls;
        EXPECT_TRUE(atReturn.allData.empty());
        turn();
        // Nothing more arrives later.
        turn(3);
        EXPECT_EQ(calls->preload, atReturn.preload);
        return *calls;
    }

    testkit::TemporaryFolder folder;
};

TEST_F(TemplateListHandlerTest, TheFirstCategoriesComeAtOnceAndTheRestOneTurnLater) {
    Json lists = categories("c", 12);
    // Each part is ordered on its own: 3 goes to the front of the first part, 11 to the front of the rest.
    lists[3]["fixedPosition"] = 0;
    lists[11]["fixedPosition"] = 0;
    writeDownloaded(lists.dump());
    // Present but unused: a usable downloaded list wins, and no builtin id may turn up below.
    writeBuiltIn(categories("builtin", 2).dump());

    auto calls = std::make_shared<Calls>();
    handler().loadTemplate(
        10, [calls](const auto& l) { calls->preload.push_back(ids(l)); },
        [calls](const auto& l) { calls->allData.push_back(ids(l)); });
    // Twelve categories split at 10. Position 0 moves c3 to the front of c0 to c9 and nothing else
    // changes place.
    std::vector<std::string> first{"c3", "c0", "c1", "c2", "c4", "c5", "c6", "c7", "c8", "c9"};
    ASSERT_EQ(calls->preload, std::vector<std::vector<std::string>>{first});
    EXPECT_TRUE(calls->allData.empty());
    turn();
    // allData gets the first part again, followed by the rest, not the rest alone. In the rest c11
    // has position 0 and so comes before c10.
    auto all = first;
    all.insert(all.end(), {"c11", "c10"});
    EXPECT_EQ(calls->allData, std::vector<std::vector<std::string>>{all});
    turn(3);
    EXPECT_EQ(calls->preload.size(), 1u);
    EXPECT_EQ(calls->allData.size(), 1u);

    // Read whole, the two categories at 0 meet: the later one in the file goes first.
    auto data = handler().loadTemplateData();
    // c3 is put at 0 first and c11 at 0 after it, which pushes c3 to second place.
    EXPECT_EQ(ids(data), (std::vector<std::string>{"c11", "c3", "c0", "c1", "c2", "c4", "c5", "c6", "c7",
                                                   "c8", "c9", "c10"}));
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(TemplateListHandlerTest, AtMostWithCategoriesArriveAllTogetherLater) {
    // 10 equals `with`, the limit case: a list is split only when it has more categories than
    // that.
    for (int count : {1, 10}) {
        writeDownloaded(categories("c", count).dump());
        auto calls = load();
        // Preload is still called once, with an empty list, when there is nothing to show early.
        EXPECT_EQ(calls.preload, (std::vector<std::vector<std::string>>{{}}));
        EXPECT_EQ(calls.allData, std::vector<std::vector<std::string>>{ids("c", 0, count)}) << count;
    }
}

TEST_F(TemplateListHandlerTest, NothingIsReadOrCalledWithoutWithOrPreload) {
    writeDownloaded(categories("c", 12).dump());
    bool called = false;
    // Captures by reference, which holds because the turns below run while the flag is in scope.
    auto record = [&](const auto&) { called = true; };
    handler().loadTemplate(0, record, record);
    handler().loadTemplate(-1, record, record);
    handler().loadTemplate(10, nullptr, record);
    turn(2);
    EXPECT_FALSE(called);
}

TEST_F(TemplateListHandlerTest, AnUnusableDownloadedCopyGivesTheBuiltInList) {
    writeBuiltIn(categories("b", 2).dump());
    Json wrongType = categories("c", 3);
    // A number where a boolean belongs, in the third category: one fault makes the whole file
    // unusable, the two good categories included.
    wrongType[2]["templates"][0]["hideBorder"] = 1;
    struct Case {
        const char* what;
        std::optional<std::string> downloaded;
        std::size_t errors;
    };
    // A missing file and an empty list are normal and log nothing; content that can't be decoded
    // logs one error. The built-in list takes over in all five cases.
    const Case cases[] = {
        {"missing", std::nullopt, 0},
        {"an empty list", "[]", 0},
        {"one wrong type", wrongType.dump(), 1},
        {"an error page", "<html>502</html>", 1},
        {"an object", R"({"name": "x"})", 1},
    };
    for (const auto& test : cases) {
        // Removes the copy of the previous case, so that a case without a download really finds no
        // file.
        core::FileManager::removeItem(folder / "configure/template.json");
        if (test.downloaded)
            writeDownloaded(*test.downloaded);
        auto before = errorLines();
        auto calls = load();
        EXPECT_EQ(calls.preload, (std::vector<std::vector<std::string>>{{}})) << test.what;
        EXPECT_EQ(calls.allData, std::vector<std::vector<std::string>>{ids("b", 0, 2)}) << test.what;
        // Checked before the next line, which reads the same file again and could add to the log.
        EXPECT_EQ(errorLines() - before, test.errors) << test.what;
        EXPECT_EQ(ids(handler().loadTemplateData()), ids("b", 0, 2)) << test.what;
    }
}

TEST_F(TemplateListHandlerTest, WithoutAnyListPreloadGetsNothingAndAllDataIsNeverCalled) {
    auto calls = load();
    EXPECT_EQ(calls.preload, (std::vector<std::vector<std::string>>{{}}));
    EXPECT_TRUE(calls.allData.empty());
    EXPECT_TRUE(handler().loadTemplateData().empty());

    // A built-in list that exists but is empty behaves like a missing one.
    writeBuiltIn("[]");
    calls = load();
    EXPECT_EQ(calls.preload, (std::vector<std::vector<std::string>>{{}}));
    EXPECT_TRUE(calls.allData.empty());
}

TEST_F(TemplateListHandlerTest, ARestFilteredAwayNeverCallsAllData) {
    Json lists = categories("c", 13);
    // The context's country is DE, so c10 to c12 are filtered away. The list is still split by its
    // unfiltered count of 13, which is why preload gets the first ten at once.
    for (int i = 10; i < 13; ++i)
        lists[i]["countries"] = Json::array({"US"});
    writeDownloaded(lists.dump());
    auto calls = load();
    EXPECT_EQ(calls.preload, std::vector<std::vector<std::string>>{ids("c", 0, 10)});
    // Nothing is left to add to what preload already got, so no second call comes.
    EXPECT_TRUE(calls.allData.empty());
    EXPECT_EQ(ids(handler().loadTemplateData()), ids("c", 0, 10));
}

} // namespace

} // namespace materials
