#pragma once

#include <gfx/Color.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace panels {

class EditBarItemView;

// One tool of an edit bar: an icon above a title, the colours of its three states and what a tap does.
// An absent colour leaves the title's default colour and the icon's inherited tint; without a disabled
// icon, disabling changes only the colours.
struct EditBarItem {
    std::string title;
    std::shared_ptr<gfx::Image> image;
    std::shared_ptr<gfx::Image> disableImage;
    std::optional<gfx::Color> normalColor;
    std::optional<gfx::Color> disableColor;
    std::optional<gfx::Color> selectedColor;
    // Called with the tapped tile.
    std::function<void(EditBarItemView&)> action;
    // The badge that marks a new tool.
    bool showNewIcon{false};
};

} // namespace panels
