/*
 * Feeds literal text and raw bytes to StringsTable::parse and looks at the outcome through find()
 * and entries(). The first test covers the accepted syntax, the second the byte encodings, the
 * third the texts that must give no table. Since parse() can refuse, the tests assert its result
 * before they dereference it.
 */
#include <core/StringsTable.h>

#include <gtest/gtest.h>

using core::StringsTable;

namespace {

TEST(StringsTableTest, ParsesEntriesWithCommentsAndEscapes) {
    // The raw string literal leaves backslashes alone, so the parser itself sees the escapes. The
    // two surrogates must join into one code point, U+1F600, which is four bytes in UTF-8. An
    // entry without a value, "same", reads back as its own key.
    auto table = StringsTable::parse(R"(/* Title of the home screen
   spanning two lines */
"home_title" = "Create";   // trailing comment
"quote" = "Say \"hi\"\\now";
"lines"="one\ntwo\tend";
"unicode" = "caf\U00E9 \UD83D\UDE00";
unquoted = value_1.2;
"same";
"apostrophe" = "it\'s";
"url" = "http://example.com/a//b"; // a "//" inside quotes is text
)");
    ASSERT_TRUE(table);
    struct Case {
        const char* key;
        const char* value;
    };
    for (auto c :
         {Case{"home_title", "Create"}, Case{"quote", "Say \"hi\"\\now"}, Case{"lines", "one\ntwo\tend"},
          Case{"unicode", "caf\xC3\xA9 \xF0\x9F\x98\x80"}, Case{"unquoted", "value_1.2"},
          Case{"same", "same"}, Case{"apostrophe", "it's"}, Case{"url", "http://example.com/a//b"}}) {
        SCOPED_TRACE(c.key);
        auto* value = table->find(c.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, c.value);
    }
    EXPECT_EQ(table->entries().size(), 8u);
    EXPECT_EQ(table->find("missing"), nullptr);
}

TEST(StringsTableTest, ReadsUtf16WithByteOrderMark) {
    std::string utf8 = "\"k\" = \"\xC3\xA9\";";
    std::string le = "\xFF\xFE";
    std::string be = "\xFE\xFF";
    for (unsigned char c : std::string("\"k\" = \"")) {
        le += static_cast<char>(c), le += '\0';
        be += '\0', be += static_cast<char>(c);
    }
    // U+00E9 is written by hand because the loop widens ASCII only. Its single UTF-16 unit is E9
    // 00 in little-endian order and 00 E9 in big-endian order.
    le += "\xE9";
    le += '\0';
    be += '\0';
    be += "\xE9";
    for (unsigned char c : std::string("\";")) {
        le += static_cast<char>(c), le += '\0';
        be += '\0', be += static_cast<char>(c);
    }
    for (auto& bytes : {std::string("\xEF\xBB\xBF") + utf8, le, be}) {
        auto table = StringsTable::parse(bytes);
        ASSERT_TRUE(table);
        ASSERT_NE(table->find("k"), nullptr);
        EXPECT_EQ(*table->find("k"), "\xC3\xA9");
    }
}

TEST(StringsTableTest, RefusesMalformedTables) {
    // One bad entry refuses the whole text. A lone high surrogate and a \U with two digits count
    // as errors too.
    for (const char* bad : {
             R"("a" = "b")",
             R"("a" = "b)",
             R"("a" "b";)",
             R"("a" = ;)",
             R"(/* open comment "a" = "b";)",
             R"("a" = "\UD83D";)",
             R"("a" = "\U12";)",
             R"(= "b";)",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(StringsTable::parse(bad));
    }
    // Blanks and comments alone make a valid table with no entries.
    auto empty = StringsTable::parse("  // nothing here\n");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries().empty());
}

} // namespace
