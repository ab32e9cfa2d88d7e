#pragma once

namespace text {

// The pages of the text style panel, in the order of its tabs.
enum class TextStyleType { textColor, outline, backgroundColor, shadow, textAlign };

} // namespace text
