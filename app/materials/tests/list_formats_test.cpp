/*
 * Checks how the material lists (templates, stickers, backgrounds, filters) are read from JSON,
 * written back and turned into addresses. Small documents are built with entry() and category() or
 * parsed from literals, then decoded, and the tests compare the result, the error text or the
 * re-encoded JSON. Addresses depend on the "kResourceHost" default, which the fixture class sets
 * before each of its tests and removes afterwards. The last parts cover the bundled list, the
 * refusal of an oversized text with a bound on memory, and the mapping of effect names.
 */
#include <materials/Background/CutoutBGModel.h>
#include <materials/Filter/EffectFilterName.h>
#include <materials/Filter/FilterConfigModel.h>
#include <materials/Shape/CutoutShapeModel.h>
#include <materials/Sticker/StickerModel.h>
#include <materials/Template/TemplateConfig.h>
#include <materials/Template/TemplateListModel.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <core/UserDefaults.h>

#include <testkit/MemoryBound.h>
#include <testkit/PeakMemory.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace materials {

namespace {

using core::json::Json;

// At namespace scope, so the folder is in place before the tests run and lasts until the program
// ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

constexpr const char* kHost = "https://cdn.example.test/res/";

// A template entry with only its required keys, and a category holding it.
Json entry(const std::string& id) {
    // The doubled braces matter: nlohmann::json makes an object from a list of key-value pairs,
    // while a lone {"light", "..."} would become an array of two strings. The id also names the
    // picture, so entry("x") has the light list picture "t/x.png".
    return Json{{"id", id},
                {"ratio", {{"width", 3}, {"height", 4}}},
                {"thumbnail", {{"list", {{"light", "t/" + id + ".png"}}}}}};
}
// The id serves as the name as well; a test that needs to tell the two apart must overwrite one.
Json category(const std::string& id, Json templates) {
    return Json{{"name", id}, {"id", id}, {"templates", std::move(templates)}};
}

// Only DecodeError counts as a refusal. Another exception escapes and fails the test, so it cannot
// pass for the expected answer.
template <typename T> bool decodes(const Json& document) {
    try {
        core::json::decode<T>(document);
        return true;
    } catch (const core::json::DecodeError&) {
        return false;
    }
}

// Gives each test the same resource host. Removing it afterwards matters because
// StickerAndFilterAddresses changes the host halfway through.
class ListFormatsTest : public ::testing::Test {
protected:
    void SetUp() override { core::UserDefaults::standard().setString("kResourceHost", kHost); }
    void TearDown() override { core::UserDefaults::standard().removeObject("kResourceHost"); }
};

// Each case puts one fault into an otherwise sound document and expects the decoder to refuse all
// of it, not merely skip the bad entry.
TEST_F(ListFormatsTest, OneFaultFailsTheWholeDocument) {
    struct Case {
        const char* what;
        std::function<bool()> decodesWhole;
    };
    // Builds new lists on each call, so one case's fault cannot reach the next. The spoiled
    // document goes through dump() because decodeList() takes text.
    auto templateList = [](const std::function<void(Json&)>& spoil) {
        Json lists = Json::array({category("a", Json::array({entry("a1"), entry("a2")})),
                                  category("b", Json::array({entry("b1")}))});
        spoil(lists);
        return TemplateListModel::decodeList(lists.dump()).hasValue();
    };
    Json stickers = Json::parse(R"({"items": [{"iconFolder": "s/", "itemCount": 3}, {"packageID": "p"}]})");
    Json backgrounds =
        Json::parse(R"({"category": [{"items": [{"packageURL": "b/1.zip", "orderInTab": 3}]}]})");
    // The second entry's status 4 is accepted as it stands, which gives the "downloadStatus" 5
    // case below a neighbour just inside the limit.
    Json filters = Json::parse(R"({"items": [{"iconURL": "f/1.png", "packageID": "none"},
                                             {"iconURL": "f/2.png", "packageID": "p2", "downloadStatus": 4}]})");
    const Case cases[] = {
        {"a category missing \"templates\"",
         [&] { return templateList([](Json& l) { l[1].erase("templates"); }); }},
        {"a template entry missing \"ratio\"",
         [&] { return templateList([](Json& l) { l[0]["templates"][1].erase("ratio"); }); }},
        {"\"fixedPosition\" 2.5", [&] { return templateList([](Json& l) { l[1]["fixedPosition"] = 2.5; }); }},
        {"\"hideBorder\" 1",
         [&] { return templateList([](Json& l) { l[0]["templates"][0]["hideBorder"] = 1; }); }},
        {"a null required \"id\"", [&] { return templateList([](Json& l) { l[0]["id"] = nullptr; }); }},
        {"a sticker pack's \"showInTab\" \"yes\"",
         [&] {
             // Works on a copy, because the lambdas share the fixtures by reference and the
             // controls after the table need them unspoiled.
             Json d = stickers;
             d["items"][1]["showInTab"] = "yes";
             return decodes<StickerModel>(d);
         }},
        {"a background's \"orderInTab\" \"3\"",
         [&] {
             Json d = backgrounds;
             // The sound fixture has the number 3 here; the same digits as a string must be
             // refused, not converted.
             d["category"][0]["items"][0]["orderInTab"] = "3";
             return decodes<CutoutBGModel>(d);
         }},
        {"a filter entry without \"iconURL\"",
         [&] {
             Json d = filters;
             d["items"][1].erase("iconURL");
             return decodes<FilterConfigModel>(d);
         }},
        {"\"downloadStatus\" 5",
         [&] {
             Json d = filters;
             // One above the 4 that the unspoiled fixture decodes with, so the two together pin
             // the upper end of the accepted values.
             d["items"][1]["downloadStatus"] = 5;
             return decodes<FilterConfigModel>(d);
         }},
        {"a filter list without \"items\"", [&] { return decodes<FilterConfigModel>(Json::object()); }},
    };
    // The fixtures themselves are sound.
    EXPECT_TRUE(templateList([](Json&) {}));
    // Without these controls a case could pass because its fixture was already refused, whatever
    // fault it adds.
    EXPECT_TRUE(decodes<StickerModel>(stickers));
    EXPECT_TRUE(decodes<CutoutBGModel>(backgrounds));
    EXPECT_TRUE(decodes<FilterConfigModel>(filters));
    for (const auto& test : cases)
        EXPECT_FALSE(test.decodesWhole()) << test.what;
}

TEST_F(ListFormatsTest, TheErrorOfAListNamesWhereTheFaultIs) {
    Json lists = Json::array({category("a", Json::array({entry("a1"), entry("a2")}))});
    // Spoils the second template of the first category. Indexes in the reported path count from
    // zero, hence [0].templates[1], followed by the keys down to the height.
    lists[0]["templates"][1]["ratio"]["height"] = "4";
    auto decoded = TemplateListModel::decodeList(lists.dump());
    // Stops the test on success, since the next line reads the error.
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().message.find("[0].templates[1].ratio.height"), std::string::npos)
        << decoded.error().message;
    // Two faults at the top level: text that is not JSON, and well-formed JSON that is an object
    // where the list should be an array.
    EXPECT_FALSE(TemplateListModel::decodeList("not json"));
    EXPECT_FALSE(TemplateListModel::decodeList(R"({"name": "a"})"));
}

// Each document written back holds exactly the keys it was read from, absent ones left out, nulls dropped.
TEST_F(ListFormatsTest, ValidDocumentsDecodeAndEncodeWithoutAbsentKeys) {
    Json fullEntry = entry("full");
    // update() replaces whole values at the top level, so the "ratio" and "thumbnail" from entry()
    // give way to the fuller ones here and are not merged with them.
    fullEntry.update(Json::parse(R"({
        "name": "Full", "localizableNameKey": "k", "hideBorder": true, "minVersion": "1.0", "maxVersion": "9.0",
        "notSupportAction": 1, "type": 1, "router": "Canvas", "isKits": false, "localThumbnail": "loc",
        "animation": "a.json", "resourcePath": "p/assets.zip", "fonts": ["f.ttf"], "filters": ["x.zip"],
        "showTryIcon": true, "showNewIcon": true, "showFullScreenAd": false, "showInHome": true, "styleID": "s",
        "prompt": "p",
        "isHairStyle": false, "needFace": true, "canEditPrompt": false, "cover": "c.json", "targetID": "t",
        "categoryID": "c", "ignoreCache": true,
        "ratio": {"width": 1.5, "height": 2, "name": "3:4"},
        "thumbnail": {"home": {"light": "h.png", "dark": ""}, "list": {"light": "l.png", "dark": "d.png"}}})"));
    Json fullCategory = category("c", Json::array({fullEntry, entry("bare")}));
    fullCategory.update(Json::parse(R"({
        "localizable": {"de": "D"}, "tabIcon": "tab.png", "showTitle": true, "showSectionTitle": false,
        "followLayout": true, "rowHeight": 120.5, "countries": ["DE"], "countriesNotIncluded": [],
        "onlyInHome": false, "showMoreIcon": false, "fixedSort": true, "fixedPosition": 2, "covers": [],
        "minVersion": "1", "maxVersion": "2", "minimumColumnSpacing": 8, "maximumColumnSpacing": 16,
        "type": "avatar"})"));
    // Pairs a category that has the optional keys with one that has only the required ones, so
    // both writing and leaving out are exercised.
    Json templates = Json::array({fullCategory, category("bare", Json::array())});
    // The null goes only into the text to be decoded; `templates` stays without the key and is
    // what the encoder must give back.
    Json withNull = templates;
    withNull[1]["tabIcon"] = nullptr;

    auto lists = TemplateListModel::decodeList(withNull.dump());
    ASSERT_TRUE(lists) << lists.error().message;
    // Compared as parsed JSON, so spacing and key order do not count, and a 2 written back as 2.0
    // still equals 2.
    EXPECT_EQ(Json::parse(TemplateListModel::encodeList(lists.value())), templates);
    EXPECT_FALSE(lists.value()[1].tabIcon);

    Json stickers = Json::parse(R"({"version": 2, "items": [
        {"titleMap": {"en": {"title": "Cats"}}, "tabIconURL": "t.png", "collectionURL": "c.png", "startVersion": 1.5,
         "order": 3, "showInTab": true, "encrypted": false, "iconSuffix": ".png", "iconFolder": "s/icon_",
         "resourceFolder": "s/res_", "itemCount": 12, "packageID": "cats"}, {}]})");
    EXPECT_EQ(core::json::decode<StickerModel>(stickers).toJson(), stickers);
    // A sticker document may lack even "items", unlike the filter list, which
    // OneFaultFailsTheWholeDocument expects to be refused without it.
    EXPECT_EQ(core::json::decode<StickerModel>(Json::object()).toJson(), Json::object());

    // The empty item and the empty category show that none of their keys is required, and that
    // they come back as {} without invented defaults.
    Json backgrounds = Json::parse(R"({"version": 1, "category": [
        {"titleMap": {"de": {"title": "Natur"}}, "items": [
            {"startVersion": 1, "showInTab": true, "orderInTab": 2, "encrypted": false, "enableCrop": true,
             "iconURL": "b/i.png", "packageURL": "b/p.zip", "packageID": "b1"}, {}]}, {}]})");
    EXPECT_EQ(core::json::decode<CutoutBGModel>(backgrounds).toJson(), backgrounds);

    Json filters = Json::parse(R"({"items": [
        {"iconURL": "f/1.png", "packageID": "none"},
        {"iconURL": "f/2.png", "packageID": "p2", "titleMap": {"en": {"title": "Warm"}}, "isSupportAdjust": true,
         "effectClassName": "GPUImageSepiaFilter", "packageURL": "f/2.zip", "isGroupStart": true,
         "minVersion": "1.0", "maxVersion": "3.0", "isPlaceholder": false, "isSelected": true,
         "downloadStatus": 3, "downloadProgress": 0.5}]})");
    auto filterConfig = core::json::decode<FilterConfigModel>(filters);
    // Checks the number's meaning as well as its round trip: 3 must become
    // DownloadStatus::downloaded. The next comparison alone would not notice two swapped names.
    EXPECT_EQ(filterConfig.items[1].downloadStatus, DownloadStatus::downloaded);
    EXPECT_EQ(filterConfig.toJson(), filters);
}

TEST_F(ListFormatsTest, TemplateEntryPicturesAndAddresses) {
    // In thumbnailURL() the first argument asks for the dark picture and the second for the home
    // tile, so (true, false) is the dark list picture.
    auto item = core::json::decode<TemplateListItemModel>(entry("x"));
    // Without "home" the home tile shows the "list" picture; dark without "dark" shows "light".
    EXPECT_EQ(item.thumbnailURL(false, true), std::string(kHost) + "t/x.png");
    EXPECT_EQ(item.thumbnailURL(true, true), std::string(kHost) + "t/x.png");

    // The light picture comes first in the braces, then the dark one.
    item.thumbnail.home = DynamicThumbnailIcon{"home.png", std::string()};
    item.thumbnail.list.dark = "https://other.example.test/dark.png";
    // An empty "dark" still counts: the resource host itself.
    EXPECT_EQ(item.thumbnailURL(true, true), kHost);
    EXPECT_EQ(item.thumbnailURL(false, true), std::string(kHost) + "home.png");
    EXPECT_EQ(item.thumbnailURL(true, false), "https://other.example.test/dark.png");
    // The scheme test is case-sensitive.
    item.thumbnail.list.light = "HTTPS://other.example.test/l.png";
    EXPECT_EQ(item.thumbnailURL(false, false), std::string(kHost) + "HTTPS://other.example.test/l.png");
    item.thumbnail.list.light = "http://other.example.test/l.png";
    EXPECT_EQ(item.thumbnailURL(false, false), "http://other.example.test/l.png");

    // A missing path gives no address at all, not the bare host.
    EXPECT_FALSE(item.fullResourceURL());
    EXPECT_FALSE(item.fullAnimationURL());
    EXPECT_FALSE(item.fullCoverURL());
    item.resourcePath = "p/assets.zip";
    item.animation = "https://other.example.test/a.json";
    item.cover = "c.json";
    EXPECT_EQ(item.fullResourceURL(), std::string(kHost) + "p/assets.zip");
    EXPECT_EQ(item.fullAnimationURL(), "https://other.example.test/a.json");
    EXPECT_EQ(item.fullCoverURL(), std::string(kHost) + "c.json");

    auto list = core::json::decode<TemplateListModel>(category("c", Json::array()));
    EXPECT_FALSE(list.fullTabIconURL());
    list.tabIcon = "tab.png";
    EXPECT_EQ(list.fullTabIconURL(), std::string(kHost) + "tab.png");
    // No "showMoreIcon" shows the "more" button; false hides it.
    EXPECT_TRUE(list.showsMoreButton());
    list.showMoreIcon = false;
    EXPECT_FALSE(list.showsMoreButton());
}

// Each row gives the translations, the language asked for and the name expected; a fresh list is
// decoded per row.
TEST_F(ListFormatsTest, LocalizedCategoryName) {
    struct Case {
        std::map<std::string, std::string> localizable;
        std::optional<std::string> language;
        std::string expected;
    };
    // The exact tag wins: with both "zh_CN" and "zh-Hans" present, "zh-Hans" gives "Hans", and
    // "zh_CN" serves only without it. Likewise "id" finds "in" and "pt-PT" finds "pt". English
    // stands in for a missing language, not for an unmatched one: nullopt gives "English", but
    // "fr" gives the plain name.
    const Case cases[] = {
        {{{"zh_CN", "CN"}}, "zh-Hans", "CN"},
        {{{"zh_CN", "CN"}, {"zh-Hans", "Hans"}}, "zh-Hans", "Hans"},
        {{}, "zh-Hans", "Name"},
        {{{"en", "English"}}, std::nullopt, "English"},
        {{{"de", "Deutsch"}}, std::nullopt, "Name"},
        {{{"in", "Indonesia"}}, "id", "Indonesia"},
        {{{"pt", "Portugues"}}, "pt-PT", "Portugues"},
        {{{"en", "English"}}, "fr", "Name"},
    };
    for (const auto& test : cases) {
        auto list = core::json::decode<TemplateListModel>(category("c", Json::array()));
        // Replaces the "c" that category() set, so that falling back to the name is recognisable.
        list.name = "Name";
        list.localizable = test.localizable;
        EXPECT_EQ(list.localizedName(test.language), test.expected) << test.language.value_or("(none)");
    }
}

TEST_F(ListFormatsTest, StickerAndFilterAddresses) {
    auto stickers = core::json::decode<StickerModel>(Json::parse(R"({"items": [
        {"iconFolder": "s/cats/icon_", "iconSuffix": ".png", "tabIconURL": "s/tab.png", "collectionURL": "/s/c.png"},
        {"iconFolder": "s/dogs/icon_", "itemCount": 4}]})"));
    // A reference into `stickers`, which must outlive it; it is used again at the end, after the
    // host changes.
    const auto& cats = (*stickers.items)[0];
    // The index counts from zero and the file number from one, so 0 gives icon_1 and 11 gives
    // icon_12. This entry has no "itemCount", and index 11 still yields an address.
    EXPECT_EQ(cats.iconURL(0), std::string(kHost) + "s/cats/icon_1.png");
    EXPECT_EQ(cats.iconURL(11), std::string(kHost) + "s/cats/icon_12.png");
    EXPECT_EQ(cats.fullTabIconURL(), std::string(kHost) + "s/tab.png");
    // Plain concatenation: a leading "/" doubles the separator.
    EXPECT_EQ(cats.fullCollectionURL(), std::string(kHost) + "/s/c.png");
    // No "itemCount": no stickers; no "iconSuffix": no thumbnails; no "resourceFolder": no sticker files.
    EXPECT_FALSE(cats.itemCount);
    // The count of 4 covers index 0, so the missing suffix and resource folder are what leave
    // these without an address.
    const auto& dogs = (*stickers.items)[1];
    EXPECT_FALSE(dogs.iconURL(0));
    EXPECT_FALSE(dogs.itemPath(0));
    EXPECT_FALSE(dogs.fullTabIconURL());

    FilterModel filter;
    filter.iconURL = "f/1.png";
    filter.packageID = "p1";
    EXPECT_EQ(filter.fullIconURL(), std::string(kHost) + "f/1.png");
    filter.iconURL = "/x.png";
    EXPECT_EQ(filter.fullIconURL(), std::string(kHost) + "/x.png");
    filter.iconURL = "http://other.example.test/x.png";
    EXPECT_EQ(filter.fullIconURL(), "http://other.example.test/x.png");
    filter.iconURL = "https://other.example.test/x.png";
    EXPECT_EQ(filter.fullIconURL(), "https://other.example.test/x.png");
    EXPECT_FALSE(filter.fullPackageURL());
    filter.packageURL = "";
    EXPECT_FALSE(filter.fullPackageURL());
    filter.packageURL = "https://other.example.test/p.zip";
    EXPECT_EQ(filter.fullPackageURL(), std::string(kHost) + "https://other.example.test/p.zip");

    // A new host shows in the next address; nothing is cached.
    filter.iconURL = "f/1.png";
    filter.packageURL = "f/1.zip";
    core::UserDefaults::standard().setString("kResourceHost", "https://mirror.example.test/m/");
    EXPECT_EQ(filter.fullIconURL(), "https://mirror.example.test/m/f/1.png");
    EXPECT_EQ(filter.fullPackageURL(), "https://mirror.example.test/m/f/1.zip");
    // `cats` was decoded under the old host, so the new address shows that the model keeps the
    // relative path and adds the host on each call.
    EXPECT_EQ(cats.iconURL(0), "https://mirror.example.test/m/s/cats/icon_1.png");
}

TEST_F(ListFormatsTest, TheLocalPackageIsWhereItsDownloadLands) {
    auto item = core::json::decode<TemplateListItemModel>(entry("x"));
    EXPECT_FALSE(item.localResourceURL());
    // The one file that the four spellings below must lead to: a leading "/", the scheme and host,
    // and the "?v=2" query make no difference to the local path.
    auto package = core::FileManager::documentsDirectory() / "corvane/ios/template/a/assets.zip";
    for (const char* path : {"corvane/ios/template/a/assets.zip", "/corvane/ios/template/a/assets.zip",
                             "https://cdn.example.test/corvane/ios/template/a/assets.zip?v=2",
                             "http://other.example.test/corvane/ios/template/a/assets.zip"}) {
        item.resourcePath = path;
        // The path resolves, but nothing has been saved there yet; the answer depends on the file
        // being present.
        EXPECT_FALSE(item.localResourceURL()) << path;
    }
    // Asserted, because the next loop says nothing about the path mapping unless the file is
    // really there.
    ASSERT_TRUE(core::FileManager::createDirectory(package.parent_path()));
    ASSERT_TRUE(core::FileManager::writeAtomically(package, "zip"));
    for (const char* path : {"corvane/ios/template/a/assets.zip", "/corvane/ios/template/a/assets.zip",
                             "https://cdn.example.test/corvane/ios/template/a/assets.zip?v=2",
                             "http://other.example.test/corvane/ios/template/a/assets.zip"}) {
        item.resourcePath = path;
        EXPECT_EQ(item.localResourceURL(), package) << path;
    }
    // Paths with a step to the parent folder, plain or percent-encoded (%2E is a dot), give no
    // local package.
    for (const char* path :
         {"../assets.zip", "https://cdn.example.test/../../assets.zip", "corvane/%2E%2E/x.zip"}) {
        item.resourcePath = path;
        EXPECT_FALSE(item.localResourceURL()) << path;
    }
}

TEST_F(ListFormatsTest, TheBuiltInTemplateListDecodes) {
    auto file = core::Bundle::main().path("ios_template_packs", "json");
    ASSERT_TRUE(file);
    // An unreadable file becomes an empty text, which is not JSON, so the failure shows at the
    // assertion below.
    auto lists = TemplateListModel::decodeList(core::FileManager::readFile(*file).value_or(""));
    ASSERT_TRUE(lists) << lists.error().message;
    EXPECT_FALSE(lists.value().empty());
}

TEST_F(ListFormatsTest, AHugeListIsRefusedBeforeItIsBuilt) {
    // 17 MB holding a million template entries: parsed whole it would take over 200 MB.
    std::string huge = R"([{"name": "a", "id": "a", "templates": [)";
    // Each entry is 17 characters plus a comma, about 18,000,000 bytes in all. 18 << 20 is
    // 18,874,368, so the string never has to grow while it is filled.
    huge.reserve(18u << 20);
    for (int i = 0; i < 1'000'000; ++i) {
        char text[32];
        // Seven digits hold the largest index, 999999, and keep the entries equally long; 18
        // characters and the terminator fit the buffer.
        std::snprintf(text, sizeof text, R"(%s{"id":"t%07d"})", i ? "," : "", i);
        huge += text;
    }
    huge += "]}]";
    struct Case {
        const char* decoder;
        std::function<bool(const std::string&)> decodes;
    };
    // The same text goes to three decoders, each reduced to whether it accepted the text, so one
    // loop can measure them all.
    for (const auto& c : {
             Case{"template list",
                  [](const std::string& text) { return bool(TemplateListModel::decodeList(text)); }},
             Case{"template document",
                  [](const std::string& text) { return bool(TemplateConfig::decode(text)); }},
             Case{"shape list",
                  [](const std::string& text) {
                      return bool(CutoutShapeModel::map(std::string_view(text), std::string("en")));
                  }},
         }) {
        SCOPED_TRACE(c.decoder);
        // One call on an ordinary text first: what the decoder sets up on first use is not the huge one's.
        (void)c.decodes(R"([{"name": "a", "id": "a", "templates": [{"id":"t0000000"}]}])");
        // Created after the warm-up call and after `huge` was built, so neither belongs to the
        // growth measured for the next call.
        const testkit::PeakMemory memory;
        EXPECT_FALSE(c.decodes(huge));
        std::printf("[ memory   ] %-20s +%.1f MiB\n", c.decoder, double(memory.growth()) / (1 << 20));
        // Starts from 40 MiB, well below what building the whole document would take, so a decoder
        // that parses first and counts later exceeds it.
        EXPECT_LT(memory.growth(), testkit::memoryBound(40u << 20));
    }
    // Decoded once more because the table keeps only a yes or no. The entries also lack required
    // keys, so the message must show that the element count, and not a missing key, caused the
    // refusal.
    auto refused = TemplateListModel::decodeList(huge);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("more than 200000 elements"), std::string::npos)
        << refused.error().message;
}

TEST(EffectFilterNameTest, MapsTheSixEffectsAndPassesOthersThrough) {
    // The first six rows are translated and the rest come back unchanged. "sepia" is itself a
    // result of the mapping, so applying it twice does no harm.
    const std::pair<const char*, const char*> table[] = {
        {"GPUColorTintFilter", "colorTint"},
        {"GPUBadTVFilter", "badTV"},
        {"GPUImageSepiaFilter", "sepia"},
        {"GPUImageGrayscaleFilter", "grayscale"},
        {"GPUImageMonochromeFilter", "monochrome"},
        {"GPUImageSaturationFilter", "saturation"},
        {"GPUImageVignetteFilter", "GPUImageVignetteFilter"},
        {"sepia", "sepia"},
        {"", ""},
    };
    for (const auto& [effect, filter] : table)
        EXPECT_EQ(effectFilterName(std::string_view(effect)), std::optional<std::string>(filter)) << effect;
    // No effect stays no effect; it does not turn into an empty name.
    EXPECT_EQ(effectFilterName(std::nullopt), std::nullopt);
}

} // namespace

} // namespace materials
