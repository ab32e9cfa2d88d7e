#pragma once

#include <core/Bundle.h>
#include <gfx/Color.h>

#include <optional>
#include <string_view>

namespace foundation {

// The app's named colours, one file per colour in the "Colors" folder of a bundle:
// "Colors/<name>.json" holding {"light": "#RRGGBB", "dark": "#RRGGBB"} (eight digits when there is
// alpha; "dark" may be left out). A colour whose dark value differs is dynamic. Each file is read
// once per bundle folder and kept for the life of the process. Any thread.
class ColorAssets {
public:
    // The colour `name` of `bundle`; nothing when the bundle has no such file or it is malformed
    // (logged).
    static std::optional<gfx::Color> named(std::string_view name,
                                           const core::Bundle& bundle = core::Bundle::main());
};

} // namespace foundation
