#pragma once

#include <optional>
#include <string_view>

namespace foundation {

// The home screen's feature entries, in value order. `template` is a C++ keyword, hence `template_`.
enum class OperationEntry {
    template_,
    create,
    enhance,
    remove,
    canvas,
    avatar,
    hairstyle,
    aiBackground,
    aiBackgroundExpand,
    aiExpand,
};

// The entry's stored text: "template", "cutout" (for create), "ai_enhance", "remove", "canvas",
// "ai_avatar", "ai_hairstyle", "ai_bg", "ai_bg_expand", "ai_expand".
std::string_view rawValue(OperationEntry entry);
// The entry whose text is exactly `raw`; nothing for any other text.
std::optional<OperationEntry> operationEntryFromRaw(std::string_view raw);

} // namespace foundation
