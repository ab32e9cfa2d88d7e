/*
 * Pins the raw text of the listed operation entries in both directions and checks that near misses
 * give no entry.
 */
#include <foundation/OperationEntry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {

namespace {

TEST(OperationEntryTest, RawTextsReadBackExactly) {
    // The enumerator name is no guide to its text: create reads as "cutout" and enhance as
    // "ai_enhance".
    const std::vector<std::pair<OperationEntry, std::string>> texts{
        {OperationEntry::template_, "template"},
        {OperationEntry::create, "cutout"},
        {OperationEntry::enhance, "ai_enhance"},
        {OperationEntry::remove, "remove"},
        {OperationEntry::canvas, "canvas"},
        {OperationEntry::avatar, "ai_avatar"},
        {OperationEntry::hairstyle, "ai_hairstyle"},
        {OperationEntry::aiBackground, "ai_bg"},
        {OperationEntry::aiBackgroundExpand, "ai_bg_expand"},
        {OperationEntry::aiExpand, "ai_expand"},
    };
    for (const auto& [entry, text] : texts) {
        EXPECT_EQ(rawValue(entry), text);
        EXPECT_EQ(operationEntryFromRaw(text), entry) << text;
    }
    // Near misses: enumerator names, a changed capital, a trailing space or newline, and no text
    // at all.
    for (const char* other : {"create", "Template", "cutout ", "", "aiExpand", "ai_bg_expand\n"})
        EXPECT_FALSE(operationEntryFromRaw(other)) << other;
}

} // namespace

} // namespace foundation
