#pragma once

namespace ui {

// How an image is drawn by the views showing it: as its own pixels, or as a
// template whose alpha is filled with the view's tint colour.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

} // namespace ui
