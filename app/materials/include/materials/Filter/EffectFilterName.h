#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace materials {

// The render filter of an effect class name: the six known effects are translated ("GPUImageSepiaFilter"
// → "sepia"), any other name comes back unchanged, and no name stays none.
std::optional<std::string> effectFilterName(std::optional<std::string_view> effectClassName);

} // namespace materials
