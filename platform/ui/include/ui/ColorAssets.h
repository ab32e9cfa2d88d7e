#pragma once

#include <core/Bundle.h>

#include <gfx/Color.h>

#include <optional>
#include <string_view>

namespace ui {

// Named colours from a bundle's asset folder: "Colors/<name>.json" holding
// {"light": "#RRGGBB", "dark": "#RRGGBB"} (eight digits with alpha; "dark"
// may be left out). A colour whose dark value differs is dynamic. Names are
// plain stems ([A-Za-z0-9_-]), so a name never reaches outside the folder.
// Each file is read once per bundle folder and kept for the life of the
// process. Any thread.
class ColorAssets {
public:
    // Nothing when the bundle has no such colour or its file is malformed
    // (logged).
    static std::optional<gfx::Color> named(std::string_view name,
                                           const core::Bundle& bundle = core::Bundle::main());
    // The colour, else `fallback`.
    static gfx::Color named(std::string_view name, const gfx::Color& fallback,
                            const core::Bundle& bundle = core::Bundle::main());

    // True for names an asset may have.
    static bool isValidName(std::string_view name);
};

} // namespace ui
