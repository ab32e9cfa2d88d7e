/*
 * Converts operation entries to raw strings and back by scanning one shared table, so the two
 * directions cannot drift apart.
 */
#include <foundation/OperationEntry.h>

#include <array>
#include <utility>

namespace foundation {

namespace {

// The row count is part of the type, so adding a row means raising it too. The strings cannot be
// derived from the enumerators: create, for instance, is "cutout".
constexpr std::array<std::pair<OperationEntry, std::string_view>, 10> kRawValues{{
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
}};

} // namespace

std::string_view rawValue(OperationEntry entry) {
    for (const auto& [candidate, raw] : kRawValues)
        if (candidate == entry)
            return raw;
    return {};
}

// The match is exact and case-sensitive: "ai_bg" gives aiBackground, "AI_BG" gives nullopt.
std::optional<OperationEntry> operationEntryFromRaw(std::string_view raw) {
    for (const auto& [entry, text] : kRawValues)
        if (text == raw)
            return entry;
    return std::nullopt;
}

} // namespace foundation
