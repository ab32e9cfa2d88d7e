#pragma once

namespace ui {

// The direction a view's content hugging and compression resistance apply to.
enum class LayoutAxis { Horizontal, Vertical };

} // namespace ui
