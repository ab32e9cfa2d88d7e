/*
 * Checks JSON parsing and its conversion into plain structs. Text is first parsed into a generic
 * value; decode then calls the static fromJson of the target type, which fetches its members by
 * name and recurses through lists and maps. A failed conversion throws an error naming the path to
 * the offending value, while parse itself reports bad text as an empty result.
 */
#include <core/Json.h>

#include <gtest/gtest.h>

using core::json::DecodeError;
using core::json::Json;

namespace {

struct Item {
    std::string id;
    int count = 0;
    std::optional<std::string> title;
    std::vector<double> sizes;

    // Required fields throw when missing or of the wrong type. Optional ones give an empty result
    // when missing, which becomes an empty list for sizes.
    static Item fromJson(const Json& json) {
        Item item;
        item.id = core::json::field<std::string>(json, "id");
        item.count = core::json::field<int>(json, "count");
        item.title = core::json::optionalField<std::string>(json, "title");
        item.sizes =
            core::json::optionalField<std::vector<double>>(json, "sizes").value_or(std::vector<double>{});
        return item;
    }
};

struct List {
    std::vector<Item> items;
    std::map<std::string, bool> flags;

    // The braces evaluate left to right, so items are decoded before flags and an error in items
    // is the one reported when both are wrong.
    static List fromJson(const Json& json) {
        return {core::json::field<std::vector<Item>>(json, "items"),
                core::json::optionalField<std::map<std::string, bool>>(json, "flags")
                    .value_or(std::map<std::string, bool>{})};
    }
};

TEST(JsonTest, DecodesByFieldNameToleratingMissingOptionalFields) {
    // The first item has a null title, an unknown key and no sizes; the second writes its count as
    // 3.0, which is accepted because it is a whole number.
    auto json = core::json::parse(R"({"items": [{"id": "a", "count": 2, "title": null, "extra": true},
                                                {"id": "b", "count": 3.0, "title": "B", "sizes": [1, 2.5]}],
                                      "flags": {"x": true}})");
    ASSERT_TRUE(json);
    auto list = core::json::decode<List>(*json);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].id, "a");
    EXPECT_EQ(list.items[0].title, std::nullopt);
    EXPECT_TRUE(list.items[0].sizes.empty());
    EXPECT_EQ(list.items[1].count, 3);
    EXPECT_EQ(list.items[1].title, "B");
    EXPECT_EQ(list.items[1].sizes, (std::vector<double>{1, 2.5}));
    EXPECT_EQ(list.flags, (std::map<std::string, bool>{{"x", true}}));
}

TEST(JsonTest, StrictTypeChecksNameThePath) {
    struct Case {
        const char* text;
        const char* path;
    };
    // Types are not converted: the text "1", the fraction 1.5 and true are all refused as a count,
    // and 3000000000 is refused because it exceeds the int limit of 2147483647. Positions count
    // from 0, so the second item is items[1]. A null is tolerated for optional fields but not for
    // a required one such as items.
    for (auto c : {
             Case{R"({"items": [{"id": "a", "count": 1}, {"id": 5, "count": 1}]})", "items[1].id"},
             Case{R"({"items": [{"id": "a", "count": "1"}]})", "items[0].count"},
             Case{R"({"items": [{"id": "a", "count": 1.5}]})", "items[0].count"},
             Case{R"({"items": [{"id": "a", "count": true}]})", "items[0].count"},
             Case{R"({"items": [{"id": "a", "count": 3000000000}]})", "items[0].count"},
             Case{R"({"items": [{"count": 1}]})", "items[0].id"},
             Case{R"({"items": [{"id": "a", "count": 1, "sizes": [1, "2"]}]})", "items[0].sizes[1]"},
             Case{R"({"items": [], "flags": {"x": 1}})", "flags.x"},
             Case{R"({"items": {}})", "items"},
             Case{R"({"items": null})", "items"},
         }) {
        SCOPED_TRACE(c.text);
        auto json = core::json::parse(c.text);
        ASSERT_TRUE(json);
        try {
            core::json::decode<List>(*json);
            // Reached only if the decode did not throw; the loop then goes on to the next case.
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos);
        }
    }
    // The top level must be an object for its fields to be looked up; an empty array is refused
    // too.
    EXPECT_THROW(core::json::decode<List>(Json::array()), DecodeError);
}

TEST(JsonTest, ParseRejectsNonJsonWithoutThrowing) {
    for (const char* bad : {"", "{", "{'a': 1}", "[1,]", "nul"})
        EXPECT_FALSE(core::json::parse(bad)) << bad;
    EXPECT_EQ(core::json::typeName(Json(1.5)), "number");
    EXPECT_EQ(core::json::typeName(Json::object()), "object");
}

TEST(JsonTest, NestingDeeperThanTheLimitIsADecodeErrorNamingWhere) {
    // Builds depth openings followed by as many closings: depth 3 with brackets gives [[[]]].
    auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open;
        for (std::size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const std::size_t limit = core::json::maxDepth;
    EXPECT_TRUE(core::json::parse(nested(limit, "[", "]")));
    // Each opening has five characters, so limit * 5 is the place right after the innermost one.
    // The 1 goes there, since a key needs a value.
    EXPECT_TRUE(core::json::parse(nested(limit, "{\"a\":", "}").replace(limit * 5, 0, "1")));

    // The hostile remote-configuration reply: 100 000 levels in about 200 KB.
    const std::string deep = nested(100'000, "[", "]");
    EXPECT_FALSE(core::json::parse(deep));
    try {
        core::json::parseDocument(deep);
        FAIL() << "a 100 000-deep document was accepted";
    } catch (const core::json::DepthError& error) {
        EXPECT_EQ(error.reason(), "nested deeper than 256 levels");
        // The limit is 256, so the path has 256 * 3 = 768 characters and does not grow with the
        // depth of the input.
        EXPECT_EQ(error.path().size(), limit * 3); // "[0]" for each level on the way down
    }

    // Brackets inside strings do not count; the path names keys and positions.
    std::string text = R"({"a": "[[[{{{\"", "b": [1, )" + nested(limit - 2, "[", "]") + "]}";
    EXPECT_TRUE(core::json::parse(text));
    text = R"({"a": "[[[{{{\"", "b": [1, )" + nested(limit - 1, "[", "]") + "]}";
    try {
        core::json::parseDocument(text);
        FAIL() << "too deep by one, yet accepted";
    } catch (const core::json::DepthError& error) {
        // The nested part is the second element of b, hence [1], and each level inside it adds
        // [0].
        EXPECT_EQ(error.path().substr(0, 7), "b[1][0]");
    }
    // Text that is not JSON is a plain decode error, never the depth error.
    try {
        core::json::parseDocument("[1,");
        FAIL() << "broken text accepted";
    } catch (const core::json::DepthError&) {
        FAIL() << "broken text reported as too deep";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.reason(), "not valid JSON");
    }
}

} // namespace
