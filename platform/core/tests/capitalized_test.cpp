/*
 * Tests core::capitalized with a table of words in several scripts, then with bytes that are not
 * UTF-8.
 */
#include <core/Capitalized.h>

#include <gtest/gtest.h>

namespace {

TEST(Capitalized, UpperFirstLetterLowerRestOfEachWord) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Whitespace must survive exactly, and a leading digit takes the first-letter place: "3d"
    // keeps its small d.
    for (const auto& [text, expected] : std::vector<Case>{
             {"try again", "Try Again"},
             {"ADD", "Add"},
             {"flip obj horizon", "Flip Obj Horizon"},
             {"éCOLE élan", "École Élan"},
             {"ÀLA çA", "Àla Ça"},
             {"привет МИР", "Привет Мир"},
             {"文字を追加", "文字を追加"},
             {"  two\tspaces\nand LINES ", "  Two\tSpaces\nAnd Lines "},
             {"", ""},
             {"x", "X"},
             {"3d text", "3d Text"},
         })
        EXPECT_EQ(core::capitalized(text), expected) << text;
}

TEST(Capitalized, LeavesInvalidTextUnchanged) {
    // The bytes ff and fe never occur in UTF-8; even the valid letters around them must stay lower
    // case.
    std::string broken = "ab\xff\xfe cd";
    EXPECT_EQ(core::capitalized(broken), broken);
}

} // namespace
