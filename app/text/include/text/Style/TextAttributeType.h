#pragma once

namespace text {

// The font attributes the alignment page can switch.
enum class TextAttributeType { middleLine, underLine, bold, italic };

} // namespace text
