#pragma once

namespace ui {

// How the first side of a constraint compares with the second.
enum class LayoutRelation { LessThanOrEqual, Equal, GreaterThanOrEqual };

} // namespace ui
