#pragma once

namespace foundation {

// The kind of a canvas aspect choice: the photo's own aspect, a custom ratio, a free aspect, or a fixed
// ratio.
enum class CanvasSettingType { original, custom, free, value };

} // namespace foundation
