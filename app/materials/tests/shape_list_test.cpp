/*
 * Checks how the shape list is read from JSON: category titles by language, title sizes, sorted
 * items, the choice between a local file and the built-in list, and the path of a shape's picture.
 * Most tests pass JSON text straight to the map functions and compare the resulting values. load()
 * instead reads shape.json from the configure folder and the language from the user defaults, so
 * the fixture sets a display language before each test and removes both afterwards.
 */
#include <materials/Shape/CutoutShapeModel.h>

#include <foundation/FilePath.h>
#include <foundation/LanguageUtil.h>

#include <core/FileManager.h>
#include <core/Json.h>
#include <core/UserDefaults.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace materials {

namespace {

using core::json::Json;
namespace fs = std::filesystem;

// Keeps the configure and documents folders that the tests write to inside a temporary home,
// shared by the tests of the process.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// The display language is German, whose strings name "text_basic" "Grundformen".
class ShapeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults.setString("kUserLanguage", "de");
        // The language utility gets a pointer to this fixture's own defaults, already filled. The
        // reset follows the swap, here and in TearDown, so that nothing worked out from the
        // previous defaults is carried on.
        foundation::LanguageUtil::setUserDefaults(&defaults);
        foundation::LanguageUtil::reset();
    }
    void TearDown() override {
        // The pointer is taken back before the member it points to is destroyed with the fixture.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        // A shape.json left behind would be picked up by load() in the next test instead of the
        // built-in list.
        core::FileManager::removeItem(fs::path(foundation::FilePath::configurePath()) / "shape.json");
    }

    static CutoutShapeListModel categoryFrom(const char* json, std::optional<std::string> language) {
        return CutoutShapeListModel::map(Json::parse(json), language);
    }

    // Declared before the defaults, because their file path is built from it; it is also destroyed
    // after them.
    testkit::TemporaryFolder defaultsFolder;
    core::UserDefaults defaults{defaultsFolder / "defaults.json"};
};

TEST_F(ShapeListTest, CategoryTitleByLanguageWithTheEnglishFallBack) {
    struct Case {
        const char* titleMap;
        // No value means that the caller names no language, and the English title is then used as
        // the fall-back.
        std::optional<std::string> language;
        std::string expected;
    };
    // "pt-PT" finds the key "pt", and "zh-Hans" takes "zh_CN" even though a key "zh-Hans" is
    // present. With "fr" and no French title the English one is used, although German is the
    // display language and has a title of its own.
    const Case cases[] = {
        {R"({"pt": {"title": "Formas"}, "en": {"title": "Shapes"}})", "pt-PT", "Formas"},
        {R"({"zh_CN": {"title": "CN"}, "zh-Hans": {"title": "Hans"}})", "zh-Hans", "CN"},
        {R"({"de": {"title": "Formen"}, "en": {"title": "Shapes"}})", "fr", "Shapes"},
        {R"({"en": {"title": "Shapes"}})", std::nullopt, "Shapes"},
        // An English "Basic" is localised only when it is the fall-back.
        {R"({"en": {"title": "Basic"}})", "fr", "Grundformen"},
        {R"({"en": {"title": "Basic"}})", std::nullopt, "Grundformen"},
        {R"({"fr": {"title": "Basic"}, "en": {"title": "Basic"}})", "fr", "Basic"},
        {R"({"en": {"title": "Basic"}})", "en", "Basic"},
        // An empty title in the language falls back; a title of another type counts as none.
        {R"({"fr": {"title": ""}, "en": {"title": "Shapes"}})", "fr", "Shapes"},
        {R"({"fr": {"title": 7}, "en": {"title": "Shapes"}})", "fr", "Shapes"},
        {R"({"fr": "Formes", "en": {"title": 3}})", "fr", ""},
        {R"([{"en": {"title": "Shapes"}}])", "en", ""},
    };
    for (const auto& test : cases) {
        std::string json = std::string(R"({"titleMap": )") + test.titleMap + "}";
        // The last two cases leave no usable title at all, so the result is an empty string and
        // not an error.
        EXPECT_EQ(categoryFrom(json.c_str(), test.language).title, test.expected) << test.titleMap;
    }
}

TEST_F(ShapeListTest, TitleSizeIsTheWholeMeasuredWidthRoundedUpBy28) {
    auto none = categoryFrom("{}", "en");
    EXPECT_EQ(none.title, "");
    // An empty title has no width but keeps the fixed height of 28.
    EXPECT_EQ(none.titleSize, (gfx::Size{0, 28}));

    const char* titles[] = {"Shapes", "A title long enough to need more than one line in a small box"};
    for (const char* title : titles) {
        std::string json = std::string(R"({"titleMap": {"en": {"title": ")") + title + R"("}}})";
        auto list = categoryFrom(json.c_str(), "en");
        gfx::TextAttributes attributes;
        // The font and size must be those the model measures with, or the widths would not agree.
        attributes.font = gfx::Font::namedOrSystem("SFUIText-Medium", 14);
        auto measured = gfx::TextLayout::measure(gfx::AttributedString(title, attributes));
        // If the text measured 0, the comparison below could pass without any real measurement.
        ASSERT_GT(measured.width, 0);
        // Rounding up keeps the last glyph from being cut: a width of 41.3 would become 42. The
        // long title is expected at its full width on one line.
        EXPECT_EQ(list.titleSize.width, std::ceil(measured.width)) << title;
        EXPECT_EQ(list.titleSize.height, 28);
    }
}

TEST_F(ShapeListTest, ItemsAreSortedStablyAndWrongTypesKeepTheDefaults) {
    auto list = categoryFrom(R"({"items": [
        {"order": 2, "packageID": "b"},
        {"order": 1, "packageID": "a1", "iconURL": "s/a1.svg", "packageURL": "p"},
        {"order": "3", "packageID": "zero"},
        {"order": 1, "packageID": "a2"},
        {"order": 1.5, "packageID": 9, "iconURL": ["x"]},
        "not a shape"]})",
                             "en");
    std::vector<std::string> ids;
    for (const auto& item : list.items)
        ids.push_back(item.packageID);
    // "3" is a string and 1.5 is not whole, so both orders stay at the default 0 and come first,
    // in file order. Then a1 precedes a2, both with order 1, and b with order 2 ends the list. The
    // string entry is dropped, so six entries give five items.
    EXPECT_EQ(ids, (std::vector<std::string>{"zero", "", "a1", "a2", "b"}));
    EXPECT_EQ(list.items[2], (CutoutShapeItemModel{1, "s/a1.svg", "p", "a1"}));
    // This is the item with order 1.5: all of its fields had the wrong type, so it equals a
    // default one but still keeps its place in the list.
    EXPECT_EQ(list.items[1], CutoutShapeItemModel{});

    // Items that are not an array count as none, and the category itself is still made.
    EXPECT_TRUE(categoryFrom(R"({"items": {"order": 1}})", "en").items.empty());
    EXPECT_TRUE(categoryFrom(R"({"items": "none"})", "en").items.empty());
}

TEST_F(ShapeListTest, TheFileMapsFromAnObjectOnly) {
    auto model = CutoutShapeModel::map(std::string_view(R"({"version": 4, "category": [
        {"titleMap": {"en": {"title": "One"}}}, {"titleMap": {"en": {"title": "Two"}}}, 5]})"),
                                       std::optional<std::string>("en"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->version, 4u);
    // The number 5 among the categories is skipped without failing the file.
    ASSERT_EQ(model->category.size(), 2u);
    EXPECT_EQ(model->category[1].title, "Two");

    auto wrongTypes = CutoutShapeModel::map(std::string_view(R"({"version": -1, "category": {"a": 1}})"),
                                            std::optional<std::string>("en"));
    ASSERT_TRUE(wrongTypes);
    // Inside an object, wrong types are forgiven: the negative version and the object given for
    // the categories both fall back to their defaults.
    EXPECT_EQ(*wrongTypes, CutoutShapeModel{});

    // What is wrong comes back with the failure.
    struct Failure {
        const char* text;
        const char* reason;
    };
    // Two of the texts are valid JSON of another type, and the reason names that type; the other
    // two, the empty text among them, do not parse at all.
    for (const auto& failure :
         {Failure{"[]", "is a JSON array, not an object"}, Failure{"{not json", "not valid JSON"},
          Failure{"", "not valid JSON"}, Failure{"\"shapes\"", "is a JSON string"}}) {
        auto mapped = CutoutShapeModel::map(std::string_view(failure.text), std::nullopt);
        ASSERT_FALSE(mapped) << failure.text;
        EXPECT_EQ(mapped.error().code, "parse") << failure.text;
        EXPECT_NE(mapped.error().message.find(failure.reason), std::string::npos) << mapped.error().message;
    }
}

TEST_F(ShapeListTest, AnUnusableLocalCopyGivesTheBuiltInList) {
    auto local = fs::path(foundation::FilePath::configurePath()) / "shape.json";
    // No local file exists yet, so this is the built-in list, kept for the comparison at the end.
    auto builtIn = CutoutShapeModel::load();
    ASSERT_TRUE(builtIn);
    ASSERT_FALSE(builtIn->category.empty());
    // The built-in category's English "Basic" reads in the display language.
    EXPECT_EQ(builtIn->category[0].title, "Grundformen");

    ASSERT_TRUE(core::FileManager::writeAtomically(
        local, R"({"category": [{"titleMap": {"de": {"title": "Eigene"}}}]})"));
    auto fromLocal = CutoutShapeModel::load();
    ASSERT_TRUE(fromLocal);
    ASSERT_EQ(fromLocal->category.size(), 1u);
    // load() takes no language argument; the German title shows that it goes by the display
    // language.
    EXPECT_EQ(fromLocal->category[0].title, "Eigene");

    // One text is not JSON, one is JSON but not an object, and one is an empty file. Each must
    // give the whole built-in list, not an error or an empty list.
    for (const char* damaged : {"<html>error</html>", "[1, 2]", ""}) {
        ASSERT_TRUE(core::FileManager::writeAtomically(local, damaged));
        auto loaded = CutoutShapeModel::load();
        ASSERT_TRUE(loaded) << damaged;
        EXPECT_EQ(*loaded, *builtIn) << damaged;
    }
}

TEST_F(ShapeListTest, ALocalPictureNeedsASafePackageID) {
    auto shapes = fs::path(core::FileManager::documentsDirectory()) / "Cutout" / "Shape";
    ASSERT_TRUE(core::FileManager::createDirectory(shapes));
    CutoutShapeItemModel star{0, "s/star.svg", "", "star_1"};
    // The file name comes from the package id, not from the icon's address, and the path is given
    // even before the file exists.
    EXPECT_EQ(star.localPicturePath(), shapes / "star_1.svg");
    EXPECT_FALSE(star.isDownloaded());
    ASSERT_TRUE(core::FileManager::writeAtomically(shapes / "star_1.svg", "<svg/>"));
    EXPECT_TRUE(star.isDownloaded());

    // Ids that would share one file or lead elsewhere have no local picture, even when such a file exists.
    ASSERT_TRUE(core::FileManager::writeAtomically(shapes / ".svg", "<svg/>"));
    // The id "../x" would lead to this file one folder up, and an empty id to ".svg", so a missing
    // file cannot be the reason for the results below.
    ASSERT_TRUE(core::FileManager::writeAtomically(shapes.parent_path() / "x.svg", "<svg/>"));
    // The underscore in "star_1" was accepted, but an empty id and ids with a slash, a dot or a
    // space give no path, and so count as not downloaded.
    for (const char* id : {"", "../x", "a/b", "a.b", "star 1"}) {
        CutoutShapeItemModel shape{0, "", "", id};
        EXPECT_FALSE(shape.localPicturePath()) << id;
        EXPECT_FALSE(shape.isDownloaded()) << id;
    }
}

} // namespace

} // namespace materials
