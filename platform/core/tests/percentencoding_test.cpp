/*
 * Covers percent-encoding with three sets of allowed characters, and decoding, which returns
 * nullopt for a malformed escape instead of passing it through.
 */
#include <core/PercentEncoding.h>

#include <gtest/gtest.h>

using core::PercentEncodingSet;

namespace {

TEST(PercentEncodingTest, EncodesWithEachAllowedSet) {
    struct Case {
        const char* text;
        PercentEncodingSet set;
        const char* expected;
    };
    // The same text runs through all three sets: '?' survives only in a query, '/', '&' and '='
    // are escaped only by Unreserved, and ' ' and '#' are escaped by each. Non-ASCII text is
    // escaped byte by byte.
    for (auto c : {
             Case{"a b&c=d/e?f#g", PercentEncodingSet::QueryAllowed, "a%20b&c=d/e?f%23g"},
             Case{"a b&c=d/e?f#g", PercentEncodingSet::PathAllowed, "a%20b&c=d/e%3Ff%23g"},
             Case{"a b&c=d/e?f#g", PercentEncodingSet::Unreserved, "a%20b%26c%3Dd%2Fe%3Ff%23g"},
             Case{"caf\xC3\xA9", PercentEncodingSet::PathAllowed, "caf%C3%A9"},
             Case{"100%", PercentEncodingSet::QueryAllowed, "100%25"},
             Case{"-._~AZaz09", PercentEncodingSet::Unreserved, "-._~AZaz09"},
             Case{"[x]", PercentEncodingSet::QueryAllowed, "%5Bx%5D"},
             Case{"", PercentEncodingSet::QueryAllowed, ""},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::percentEncode(c.text, c.set), c.expected);
    }
}

TEST(PercentEncodingTest, DecodesAndRejectsMalformedEscapes) {
    EXPECT_EQ(core::percentDecode("%41%62c%2f%2F"), "Abc//");
    EXPECT_EQ(core::percentDecode("caf%c3%a9"), "caf\xC3\xA9");
    EXPECT_EQ(core::percentDecode("a+b"), "a+b"); // '+' is not a space outside form bodies
    // In "%%41" the first '%' is followed by "%4", which is not two hex digits, so the valid "%41"
    // after it does not rescue the text.
    for (const char* bad : {"%", "%4", "a%", "%G1", "%1G", "%%41"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(core::percentDecode(bad), std::nullopt);
    }
    // Holds all 256 byte values, including NUL and '%' itself, to show that encoding loses
    // nothing.
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    EXPECT_EQ(core::percentDecode(core::percentEncode(everyByte, PercentEncodingSet::QueryAllowed)),
              everyByte);
}

} // namespace
