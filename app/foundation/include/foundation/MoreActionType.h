#pragma once

#include <gfx/Color.h>

#include <core/Forward.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

namespace foundation {

// A feature tile offered after a save (the save page's tile row), with its stored integer value.
enum class MoreActionType : std::int64_t {
    canvas = -1,
    aiBackgroundExpand = -2,
    remove = 4,
    enhance = 5,
    aiAvatar = 6,
    aiBackground = 7,
    aiExpand = 9,
};

// The tile whose value is exactly `raw`; nothing for any other integer.
std::optional<MoreActionType> moreActionTypeFromRaw(std::int64_t raw);
std::int64_t rawValue(MoreActionType type);

// The tile's title (localised), icon (the app's image assets; null when missing) and colour.
std::string title(MoreActionType type);
std::shared_ptr<gfx::Image> icon(MoreActionType type);
gfx::Color tileColor(MoreActionType type);
// The user default that counts the feature's uses ("<key>_usageCount"); nothing for the tiles that keep
// no count.
std::optional<std::string> usageCountKey(MoreActionType type);
// True while the feature's use counter (0 when missing) is below 1; false for the tiles without one.
// `defaults` null: the standard defaults.
bool isNeverUsed(MoreActionType type, const core::UserDefaults* defaults = nullptr);

} // namespace foundation
