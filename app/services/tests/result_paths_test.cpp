/*
 * Checks that a reply's image_url is accepted as a list of strings in its original order, and that
 * other shapes give a parse error naming the problem.
 */
#include <aiservices/ResultPaths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aiservices {
namespace {

using Json = KOServices::Dictionary;

TEST(ResultPathsTest, AListOfTextsIsTheResultsInOrder) {
    auto paths = resultPaths(Json::parse(R"({"image_url":["a/1.png","a/2.png"],"task_id":"t"})"));
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::vector<std::string>{"a/1.png", "a/2.png"}));
    // An empty list is a valid reply with no results, unlike a missing image_url, which is an
    // error.
    auto none = resultPaths(Json::parse(R"({"image_url":[]})"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(ResultPathsTest, AnythingElseIsAParseErrorSayingWhatIsWrong) {
    struct Case {
        const char* reply;
        // What the message must hold.
        const char* cause;
    };
    // Entries are counted from 0, so the number after "a.png" is reported as entry 1. One bad
    // entry rejects the whole reply, even when the ones before it are valid.
    const Case cases[] = {
        {R"({})", "no \"image_url\""},
        {R"(null)", "no \"image_url\""},
        {R"({"image":["a.png"]})", "no \"image_url\""},
        {R"({"image_url":"a.png"})", "\"image_url\" is string, not a list"},
        {R"({"image_url":12})", "\"image_url\" is number, not a list"},
        {R"({"image_url":{"0":"a.png"}})", "\"image_url\" is object, not a list"},
        {R"({"image_url":["a.png",3]})", "entry 1 of the reply's \"image_url\" is number"},
        {R"({"image_url":[null]})", "entry 0 of the reply's \"image_url\" is null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto paths = resultPaths(Json::parse(c.reply));
        ASSERT_FALSE(paths);
        EXPECT_EQ(paths.error().code, "parse");
        EXPECT_NE(paths.error().message.find(c.cause), std::string::npos) << paths.error().message;
    }
}

} // namespace
} // namespace aiservices
