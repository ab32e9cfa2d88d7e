#pragma once

#include <foundation/ColorUtilities.h>

#include <gfx/Forward.h>
#include <ui/Forward.h>

#include <memory>
#include <span>
#include <string_view>

namespace foundation {

// The marks that take the user out of a page, sheet or failure view: close, back and done. Each is
// drawn as a template in a tint that follows the appearance (the text colour, unless the control sits
// on a backdrop of one fixed colour), so no page loses its way out in either appearance. Main thread
// only.
struct ExitMark {
    // The asset names of every such mark, in name order.
    static std::span<const std::string_view> names();
    // The mark `name` as a template image, the same object on every call; null when `name` is not one of
    // names() (logged) or the bundle lacks it.
    static std::shared_ptr<gfx::Image> image(std::string_view name);
    // `button` shows the mark `name` in its normal state, tinted `tint`.
    static void apply(ui::Button& button, std::string_view name,
                      const gfx::Color& tint = ColorUtilities::text1());
    // A plain button showing the mark `name` tinted `tint`, labelled `label` for accessibility.
    static std::shared_ptr<ui::Button> makeButton(std::string_view name, std::string_view label,
                                                  const gfx::Color& tint = ColorUtilities::text1());
};

} // namespace foundation
