#pragma once

namespace text {

// The text sizes the size slider spans, in points; the editor canvas caps template texts at the same top.
inline constexpr double minFontSize = 10;
inline constexpr double maxFontSize = 80;

} // namespace text
