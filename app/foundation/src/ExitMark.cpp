/*
 * Supplies template-rendered images for a fixed set of asset names and puts them on buttons. The
 * image lookup checks the name against the sorted list, then keeps one result per name for the
 * life of the process. The button helpers go through that same lookup, so a name outside the list
 * logs an error and the button is handed a null image.
 */
#include <foundation/ExitMark.h>

#include <core/Logger.h>
#include <gfx/Image.h>
#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace foundation {

namespace {

constexpr std::array<std::string_view, 14> kNames{
    "ai_avatar_back",       "alert_close",       "cutout_back", "cutout_save",       "cutout_shape_close",
    "cutout_shape_ensure",  "edit_bar_arr_down", "edit_close",  "edit_panel_cancel", "edit_panel_confirm",
    "network_status_close", "photo_arr_left",    "result_back", "setting_back",
};
// Looked up by binary search.
static_assert(std::is_sorted(kNames.begin(), kNames.end()));

} // namespace

std::span<const std::string_view> ExitMark::names() {
    return kNames;
}

std::shared_ptr<gfx::Image> ExitMark::image(std::string_view name) {
    if (!std::binary_search(kNames.begin(), kNames.end(), name)) {
        core::Logger::error("\"" + std::string(name) + "\" is not an exit mark");
        return nullptr;
    }
    // A missing asset is stored as null, so it is not looked up again on later calls. std::less<>
    // lets find() compare the string_view directly, without building a string first.
    static std::map<std::string, std::shared_ptr<gfx::Image>, std::less<>> made;
    auto found = made.find(name);
    if (found == made.end()) {
        auto asset = ui::ImageAssets::named(name);
        found = made.emplace(std::string(name),
                             asset ? asset->withRenderingMode(gfx::Image::RenderingMode::AlwaysTemplate)
                                   : nullptr)
                    .first;
    }
    return found->second;
}

void ExitMark::apply(ui::Button& button, std::string_view name, const gfx::Color& tint) {
    // A template image takes its colour from the tint, so the two are set together.
    button.setImage(image(name), ui::ControlState::Normal);
    button.setTintColor(tint);
}

std::shared_ptr<ui::Button> ExitMark::makeButton(std::string_view name, std::string_view label,
                                                 const gfx::Color& tint) {
    auto button = ui::make<ui::Button>();
    apply(*button, name, tint);
    button->setAccessibilityLabel(std::string(label));
    return button;
}

} // namespace foundation
