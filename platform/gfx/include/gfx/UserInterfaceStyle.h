#pragma once

namespace gfx {

// The appearance a dynamic colour is resolved against.
enum class UserInterfaceStyle {
    Unspecified,
    Light,
    Dark,
};

} // namespace gfx
