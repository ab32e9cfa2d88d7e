/*
 * Checks that new UUIDs print in upper-case version 4 form without repeats, and that parse()
 * accepts such text in either case but nothing malformed.
 */
#include <core/UUID.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(UUIDTest, TextIsUpperCaseVersion4) {
    // The third group starts with the version, 4; the fourth starts with 8, 9, A or B, the variant
    // bits 10.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto text = core::UUID().uuidString();
        EXPECT_TRUE(std::regex_match(text, shape)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUIDTest, ParseRoundTripsAndRejectsMalformedText) {
    core::UUID id;
    EXPECT_EQ(core::UUID::parse(id.uuidString()), id);
    auto lower = core::UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Refused in turn: empty, no hyphens, one digit short, a non-hex letter, and an underscore
    // where a hyphen belongs.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::UUID::parse(bad));
    }
}

} // namespace
