/*
 * Parses XML property lists into PropertyValue trees and compares the result as a whole. One
 * document holds each kind of value the test expects to be read; a table of broken ones must give
 * an empty result.
 */
#include <core/PropertyList.h>

#include <gtest/gtest.h>

using core::PropertyList;
using core::PropertyValue;

namespace {

TEST(PropertyListTest, ReadsEveryValueKind) {
    // The raw string starts right at the XML declaration because XML allows nothing before it, not
    // even a line break.
    auto value = PropertyList::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>en</key><string>English</string>
    <key>zh-Hans</key><string>简体中文 &amp; more</string>
    <key>count</key><integer> -42 </integer>
    <key>ratio</key><real>0.5</real>
    <key>on</key><true/>
    <key>off</key><false/>
    <key>when</key><date>2024-01-01T00:00:00Z</date>
    <key>blob</key><data>
        AAEC
        Aw==
    </data>
    <key>list</key><array><integer>1</integer><string>two</string><dict/></array>
</dict>
</plist>)");
    ASSERT_TRUE(value);
    // Dates stay text, and data stays Base64 text with its line breaks and indentation removed.
    // The integer is read despite the spaces around it, and the entity becomes a plain '&'.
    PropertyValue expected(PropertyValue::Dictionary{
        {"en", "English"},
        {"zh-Hans", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87 & more"},
        {"count", -42},
        {"ratio", 0.5},
        {"on", true},
        {"off", false},
        {"when", "2024-01-01T00:00:00Z"},
        {"blob", "AAECAw=="},
        {"list", PropertyValue::Array{1, "two", PropertyValue::Dictionary{}}},
    });
    EXPECT_EQ(*value, expected);
}

TEST(PropertyListTest, RefusesMalformedDocuments) {
    // Covers a key without a value, a value without a key, numbers that are empty or do not fit
    // their tag, an unknown tag, wrongly nested tags and a plist with no value.
    for (const char* bad : {
             "",
             "<plist><dict><key>a</key></dict></plist>",
             "<plist><dict><string>no key</string></dict></plist>",
             "<plist><dict><key>a</key><integer>1.5</integer></dict></plist>",
             "<plist><dict><key>a</key><integer></integer></dict></plist>",
             "<plist><dict><key>a</key><real>abc</real></dict></plist>",
             "<plist><dict><key>a</key><unknown/></dict></plist>",
             "<plist><array><string>x</array></plist>",
             "<plist></plist>",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PropertyList::parse(bad));
    }
}

} // namespace
