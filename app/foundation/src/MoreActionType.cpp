/*
 * Describes the action tiles through one table that gives each type its title key, icon, colour
 * and optional usage counter. The free functions find the row for a type and turn its entry into a
 * localized title, an image, a colour or a defaults key.
 */
#include <foundation/MoreActionType.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>

#include <core/UserDefaults.h>

#include <array>

namespace foundation {

namespace {

struct Tile {
    MoreActionType type;
    std::string_view titleKey;
    std::string_view iconName;
    std::string_view color;
    std::string_view counterKey; // empty: no counter
};

// A new type needs a row here and a larger array size. The two expansion types look the same, but
// only aiExpand has a counter.
constexpr std::array<Tile, 7> kTiles{{
    {MoreActionType::canvas, "canvas", "icon_canvas", "#F0F3FF", ""},
    {MoreActionType::aiBackgroundExpand, "text_ai_expansion", "icon_ai_expansion", "#FFECEC", ""},
    {MoreActionType::remove, "remove_objects", "icon_remove", "#FFEFF8", ""},
    {MoreActionType::enhance, "text_ai_enhance", "icon_enhance", "#EFFAFE", ""},
    {MoreActionType::aiAvatar, "text_ai_filter", "icon_ai_filter", "#FFF1E1", "kHomeKitsFilterID"},
    {MoreActionType::aiBackground, "text_ai_background", "icon_ai_bg", "#EAFFF6", "AIBackground"},
    {MoreActionType::aiExpand, "text_ai_expansion", "icon_ai_expansion", "#FFECEC", "kAIExpandRouter"},
}};

const Tile& tile(MoreActionType type) {
    for (const auto& entry : kTiles)
        if (entry.type == type)
            return entry;
    return kTiles.front(); // unreachable for a valid value
}

} // namespace

// Searches the table instead of casting, so a number that belongs to no row gives nullopt and
// never an invalid enum value.
std::optional<MoreActionType> moreActionTypeFromRaw(std::int64_t raw) {
    for (const auto& entry : kTiles)
        if (rawValue(entry.type) == raw)
            return entry.type;
    return std::nullopt;
}

std::int64_t rawValue(MoreActionType type) {
    return static_cast<std::int64_t>(type);
}

std::string title(MoreActionType type) {
    return LanguageUtil::stringWithKey(tile(type).titleKey);
}

std::shared_ptr<gfx::Image> icon(MoreActionType type) {
    return ui::ImageAssets::named(tile(type).iconName);
}

gfx::Color tileColor(MoreActionType type) {
    return ColorUtilities::fromHex(tile(type).color);
}

// aiExpand, for example, gives "kAIExpandRouter_usageCount".
std::optional<std::string> usageCountKey(MoreActionType type) {
    const auto key = tile(type).counterKey;
    if (key.empty())
        return std::nullopt;
    return std::string(key) + "_usageCount";
}

// A type without a counter is never reported as unused. For the others a missing count is read as
// 0, so it means unused, as does any stored value below 1.
bool isNeverUsed(MoreActionType type, const core::UserDefaults* defaults) {
    const auto key = usageCountKey(type);
    if (!key)
        return false;
    const auto& store = defaults ? *defaults : core::UserDefaults::standard();
    return store.integerForKey(*key).value_or(0) < 1;
}

} // namespace foundation
