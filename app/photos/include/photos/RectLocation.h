#pragma once

namespace photos {

// Which part of the crop rectangle a touch holds.
enum class RectLocation { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight, other };

} // namespace photos
