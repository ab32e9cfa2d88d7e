/*
 * Table-driven checks of core::upperCased and core::isBlank on UTF-8 text given as byte escapes.
 */
#include <core/IsBlank.h>
#include <core/UpperCased.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UpperCased, RaisesEveryCasedLetterAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A letter changes while its length stays: C3 A4 becomes C3 84. The division sign C3 B7 has no
    // case and sharp s has no single capital here, so both stay. The split literals stop the hex
    // escape from swallowing the following "e".
    for (const auto& [text, expected] : std::vector<Case>{
             {"save", "SAVE"},
             {"Try again", "TRY AGAIN"},
             {"ok 42!", "OK 42!"},
             {"\xc3\xa4rger \xc3\xa9t\xc3\xa9", "\xc3\x84RGER \xc3\x89T\xc3\x89"},
             {"\xc3\xb7 \xc3\xa0", "\xc3\xb7 \xc3\x80"},
             {"\xd0\xbc\xd0\xb8\xd1\x80", "\xd0\x9c\xd0\x98\xd0\xa0"},
             {"stra\xc3\x9f"
              "e",
              "STRA\xc3\x9f"
              "E"},
             {"\xe4\xbf\x9d\xe5\xad\x98", "\xe4\xbf\x9d\xe5\xad\x98"},
             {"", ""},
         })
        EXPECT_EQ(core::upperCased(text), expected) << text;
}

TEST(UpperCased, LeavesInvalidTextUnchanged) {
    // FF and FE never occur in UTF-8, and then even the ASCII letters are left in lower case.
    const std::string broken = "ab\xff\xfe cd";
    EXPECT_EQ(core::upperCased(broken), broken);
}

TEST(IsBlank, OnlyEmptyOrWhiteSpaceIsBlank) {
    struct Case {
        std::string text;
        bool blank;
    };
    // A no-break space and a NUL are not blank. The NUL needs an explicit length, or the string
    // would be empty.
    for (const auto& [text, blank] : std::vector<Case>{
             {"", true},
             {" ", true},
             {" \t\n\r\v\f", true},
             {"a", false},
             {"  x  ", false},
             {"\xc2\xa0", false},
             {std::string("\0", 1), false},
         })
        EXPECT_EQ(core::isBlank(text), blank) << '"' << text << '"';
}

} // namespace
