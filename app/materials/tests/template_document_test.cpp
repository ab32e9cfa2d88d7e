/*
 * Checks how template documents and font entries are read from JSON and written back.
 * fullDocument() supplies one complete document: the round-trip test compares its decoded fields,
 * and the fault test damages a fresh one per case. loggedErrors() sends the log to a temporary
 * file around a call, which lets the fault test compare the log with the error handed to the
 * caller. The font test works on single entries and on a resource host that it sets in the
 * standard user defaults and removes at its end.
 */
#include <materials/Font/FontModel.h>
#include <materials/Template/TemplateConfig.h>

#include <core/Json.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace materials {

namespace {

using core::json::Json;

// Built at namespace scope, so it exists before the first test body runs and stays until the
// program ends.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// A document that uses every record, each with all its required keys.
Json fullDocument() {
    // A colour in inner braces becomes an array, even with one entry, which is the list form that
    // the decoder expects.
    Json border{{"style", "single"}, {"color", {"#FF0000"}}, {"alpha", 0.5}, {"width", 30}};
    // The same shadow goes into the picture and the text, so the fault cases can damage it on
    // either path.
    Json shadow{{"color", {"#000000"}}, {"blur", 12}, {"degree", 0.4}, {"x", 3}, {"y", -4.5}};
    // The filter has no intensity and the text below has no backgroundAlpha; the round-trip test
    // expects both to come back unset, so adding either key here would break it.
    Json picture{
        {"id", "p1"},
        {"type", "model"},
        {"translatedX", 10},
        {"translatedY", -20.5},
        {"width", 300},
        {"height", 400},
        {"rotation", 0.25},
        {"image",
         {{"path", "subject.png"},
          {"cartoon", "comic"},
          {"border", border},
          {"shadow", shadow},
          {"filter", {{"id", "f1"}, {"effectName", "GPUImageSepiaFilter"}, {"packageURL", "f/lut.zip"}}}}}};
    Json text{{"translatedX", 0},
              {"translatedY", 0},
              {"width", 500},
              {"height", 120},
              {"rotation", 0},
              {"text",
               {{"text", "Hello"},
                {"font", {{"fontName", "DejaVuSerif"}, {"activeType", 1}}},
                {"fontSize", 200},
                {"color", {"#FFFFFF", "#000000"}},
                {"alpha", 0.8},
                {"backgroundColor", {"#00FF00"}},
                {"border", {{"color", {"#0000FF"}}, {"width", 6}}},
                {"shadow", shadow},
                {"lineHeight", 240},
                {"kerning", 4},
                {"alignment", 1},
                {"bold", true},
                {"italic", false},
                {"textTransform", "upper"}}}};
    // The order of the items matters: the tests reach the picture as item 0 and the text as item
    // 1.
    return Json{{"width", 1080},
                {"height", 1920},
                {"name", "Sunny"},
                {"background", {{"id", "bg"}, {"image", "bg.jpg"}, {"colors", {"#FFFFFF", "#000000"}}}},
                {"items", {picture, text}}};
}

// Every error line logged while `run` ran.
std::vector<std::string> loggedErrors(const std::function<void()>& run) {
    // Declared before the input stream, so the stream is closed before the folder goes away at the
    // end of the function.
    const testkit::TemporaryFolder folder;
    const auto file = folder / "APP.log";
    // Standard error is silent only while `run` works, since most callers provoke errors. `run`
    // must not throw, because the log file is closed and standard error switched on again by plain
    // statements after it.
    core::Logger::setStandardErrorEnabled(false);
    EXPECT_TRUE(core::Logger::setLogFile(file));
    run();
    // Closing comes before reading, so the stream below sees a finished file.
    core::Logger::closeLogFile();
    core::Logger::setStandardErrorEnabled(true);
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find("[ERROR]") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(TemplateDocumentTest, FullDocumentDecodesEveryFieldAndEncodesBackToTheSameDocument) {
    auto decoded = TemplateConfig::decode(fullDocument().dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 1080);
    EXPECT_EQ(decoded->name, "Sunny");
    ASSERT_TRUE(decoded->background);
    EXPECT_EQ(decoded->background->colors, (std::vector<std::string>{"#FFFFFF", "#000000"}));
    ASSERT_TRUE(decoded->items);
    ASSERT_EQ(decoded->items->size(), 2u);
    const auto& picture = (*decoded->items)[0];
    EXPECT_EQ(picture.type, "model");
    // -20.5 and -4.5 have exact binary forms, so plain equality is enough here.
    EXPECT_EQ(picture.translatedY, -20.5);
    ASSERT_TRUE(picture.image && picture.image->border && picture.image->shadow && picture.image->filter);
    EXPECT_EQ(picture.image->border->width, 30);
    EXPECT_EQ(picture.image->shadow->y, -4.5);
    EXPECT_EQ(picture.image->filter->id, "f1");
    EXPECT_FALSE(picture.image->filter->intensity);
    const auto& text = (*decoded->items)[1];
    ASSERT_TRUE(text.text && text.text->font);
    EXPECT_EQ(text.text->font->fontName, "DejaVuSerif");
    EXPECT_EQ(text.text->alignment, 1);
    EXPECT_EQ(text.text->bold, true);
    EXPECT_FALSE(text.text->backgroundAlpha);

    // Present values only are written, under the keys they came from.
    auto again = TemplateConfig::decode(decoded->toJson().dump());
    ASSERT_TRUE(again);
    // Comparing the models instead of the JSON text keeps number spelling, such as 300 against
    // 300.0, out of the result.
    EXPECT_EQ(*again, *decoded);
    TemplateConfig sizesOnly;
    sizesOnly.width = 1;
    sizesOnly.height = 2;
    // Exactly two keys: an unset optional leaves no key behind, not even one holding null.
    EXPECT_EQ(sizesOnly.toJson(), (Json{{"width", 1.0}, {"height", 2.0}}));
}

TEST(TemplateDocumentTest, SizesOnlyGiveAnEmptyDocument) {
    auto decoded = TemplateConfig::decode(R"({"width": 1080, "height": 1920})");
    ASSERT_TRUE(decoded);
    TemplateConfig expected;
    expected.width = 1080;
    expected.height = 1920;
    EXPECT_EQ(*decoded, expected);
    // Both sizes must be floating point for this to hold: 1080 / 1920 is 0.5625, while integer
    // division would give 0.
    EXPECT_DOUBLE_EQ(decoded->width / decoded->height, 9.0 / 16.0);
}

TEST(TemplateDocumentTest, OneFaultAnywhereFailsTheWholeDocumentWithOneLogLine) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        bool decodes;
    };
    // The explicit Json& return type is needed: without it the lambda would return a copy, and the
    // changes below would not reach the document.
    auto item = [](Json& document, int index) -> Json& { return document["items"][index]; };
    // Null counts as absent, so it fails the required height but passes for the optional name and
    // items. Types are strict: a quoted number or 1 for a boolean fails. An integer field takes
    // 2.0, which has no fraction, but refuses 1.5.
    const std::vector<Case> cases{
        {"unchanged", [](Json&) {}, true},
        {"empty object", [](Json& d) { d = Json::object(); }, false},
        {"root is an array", [](Json& d) { d = Json::array({d}); }, false},
        {"width in quotes", [](Json& d) { d["width"] = "1080"; }, false},
        {"null height", [](Json& d) { d["height"] = nullptr; }, false},
        {"null name", [](Json& d) { d["name"] = nullptr; }, true},
        {"null items", [](Json& d) { d["items"] = nullptr; }, true},
        {"unknown keys everywhere",
         [&](Json& d) {
             // Unknown keys are placed at three depths, the root, a picture and a font, and none
             // of them may cause a failure or a log line.
             d["extra"] = 1;
             item(d, 0)["image"]["extra"] = Json::array();
             item(d, 1)["text"]["font"]["extra"] = "x";
         },
         true},
        {"item without translatedX", [&](Json& d) { item(d, 0).erase("translatedX"); }, false},
        {"item without translatedY", [&](Json& d) { item(d, 1).erase("translatedY"); }, false},
        {"item without width", [&](Json& d) { item(d, 0).erase("width"); }, false},
        {"item without height", [&](Json& d) { item(d, 0).erase("height"); }, false},
        {"item without rotation", [&](Json& d) { item(d, 1).erase("rotation"); }, false},
        {"text without fontSize", [&](Json& d) { item(d, 1)["text"].erase("fontSize"); }, false},
        {"text outline without width", [&](Json& d) { item(d, 1)["text"]["border"].erase("width"); }, false},
        {"picture outline without width", [&](Json& d) { item(d, 0)["image"]["border"].erase("width"); },
         false},
        {"shadow without blur", [&](Json& d) { item(d, 0)["image"]["shadow"].erase("blur"); }, false},
        {"shadow without degree", [&](Json& d) { item(d, 1)["text"]["shadow"].erase("degree"); }, false},
        {"shadow without x", [&](Json& d) { item(d, 0)["image"]["shadow"].erase("x"); }, false},
        {"shadow without y", [&](Json& d) { item(d, 0)["image"]["shadow"].erase("y"); }, false},
        {"filter without id", [&](Json& d) { item(d, 0)["image"]["filter"].erase("id"); }, false},
        // An item with both contents is still read whole, so the unused picture's faults count too.
        {"unused picture of a text item with a bad border",
         [&](Json& d) {
             // Item 1 already has a text, so it now has both contents; the empty border lacks the
             // width that an outline requires.
             item(d, 1)["image"] = Json{{"border", Json::object()}};
         },
         false},
        {"alignment 1.5", [&](Json& d) { item(d, 1)["text"]["alignment"] = 1.5; }, false},
        {"alignment 2.0", [&](Json& d) { item(d, 1)["text"]["alignment"] = 2.0; }, true},
        {"bold 1", [&](Json& d) { item(d, 1)["text"]["bold"] = 1; }, false},
        {"font activeType in quotes", [&](Json& d) { item(d, 1)["text"]["font"]["activeType"] = "-1"; },
         false},
        {"colour list holding a number",
         [&](Json& d) {
             // Two plain values in braces make the array ["#FFF", 3], whose second entry is no
             // string.
             d["background"]["colors"] = Json{"#FFF", 3};
         },
         false},
        {"not JSON", [](Json&) {}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Json document = fullDocument();
        test.change(document);
        // A Json value can't hold malformed text, so this case leaves the document alone and swaps
        // in an object with no closing brace.
        const std::string bytes = std::string(test.what) == "not JSON" ? "{\"width\": 1" : document.dump();
        // The result is created inside the callback but checked after it, so an optional holds it
        // out here; loggedErrors() runs the callback before it returns.
        std::optional<core::Expected<TemplateConfig>> decoded;
        auto errors = loggedErrors([&] { decoded.emplace(TemplateConfig::decode(bytes)); });
        EXPECT_EQ(decoded->hasValue(), test.decodes);
        // Must stop the test on a mismatch, because errors[0] is read below.
        ASSERT_EQ(errors.size(), test.decodes ? 0u : 1u);
        if (!test.decodes) {
            EXPECT_NE(errors[0].find("Features/Template/TemplateConfig"), std::string::npos);
            // The caller is told what the log says.
            EXPECT_EQ(decoded->error().code, "parse");
            // An empty message would be found in any log line, which would make the next check
            // pass without proving anything.
            ASSERT_FALSE(decoded->error().message.empty());
            EXPECT_NE(errors[0].find(decoded->error().message), std::string::npos) << errors[0];
        }
    }
}

TEST(TemplateDocumentTest, FontEntries) {
    // An empty object is a valid font entry, so none of the keys is required, and without
    // editTabUrl there is no full URL either.
    auto empty = core::json::decode<FontModel>(Json::object());
    EXPECT_EQ(empty, FontModel{});
    EXPECT_FALSE(empty.fullEditTabURL());
    EXPECT_EQ(empty.toJson(), Json::object());

    // This decode throws on a fault, unlike TemplateConfig::decode, which returns the error to its
    // caller.
    EXPECT_THROW(core::json::decode<FontModel>(Json{{"activeType", "-1"}}), core::json::DecodeError);
    // The first entry is valid; the number in the second one is enough to fail the whole list.
    EXPECT_THROW(core::json::decode<std::vector<FontModel>>(Json{Json::object(), Json{{"fontName", 5}}}),
                 core::json::DecodeError);
    auto builtIn = core::json::decode<FontModel>(Json{{"activeType", -1}, {"packageID", "Inter-Regular"}});
    EXPECT_EQ(builtIn.activeType, -1);

    // fullEditTabURL() puts this host in front of the path. The host ends in a slash and the paths
    // have none in front, so the two join directly.
    core::UserDefaults::standard().setString("kResourceHost", "https://cdn.example.test/res/");
    struct Case {
        const char* editTabUrl;
        const char* expected;
    };
    // A space becomes %20 and a question mark %3F, so neither ends the path early, while slashes
    // and colons stay. A value that is already a full URL gets no special treatment and is
    // appended like a path.
    const std::vector<Case> cases{
        {"font/preview one.png", "https://cdn.example.test/res/font/preview%20one.png"},
        {"font/a?b.png", "https://cdn.example.test/res/font/a%3Fb.png"},
        {"https://other.test/a.png", "https://cdn.example.test/res/https://other.test/a.png"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.editTabUrl);
        FontModel font;
        font.editTabUrl = test.editTabUrl;
        EXPECT_EQ(font.fullEditTabURL(), test.expected);
    }
    // The standard defaults are shared by the process, so the host must not stay behind for later
    // tests.
    core::UserDefaults::standard().removeObject("kResourceHost");
}

} // namespace

} // namespace materials
