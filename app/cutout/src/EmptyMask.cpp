#include "EmptyMask.h"

#include <gfx/Image.h>

#include <algorithm>
#include <cstddef>

namespace cutout {

bool EmptyMask::test(const gfx::Image& mask) {
    if (mask.isOpaque())
        return false;
    std::size_t first = 0;
    std::size_t stride = 1;
    switch (mask.format()) {
    case gfx::Image::Format::A8:
        break;
    case gfx::Image::Format::BGRA8Premultiplied:
    case gfx::Image::Format::RGBA8:
        first = 3;
        stride = 4;
        break;
    case gfx::Image::Format::Gray8:
        return false;
    }
    const auto bytes = mask.pixels();
    // The largest alpha of a block at a time: an empty mask is read to its end, so the loop is kept
    // free of early exits the compiler could not vectorise.
    constexpr std::size_t kBlock = 4096;
    for (std::size_t start = first; start < bytes.size(); start += kBlock * stride) {
        const std::size_t end = std::min(bytes.size(), start + kBlock * stride);
        std::uint8_t most = 0;
        for (std::size_t i = start; i < end; i += stride)
            most = std::max(most, bytes[i]);
        if (most >= kVisibleAlpha)
            return false;
    }
    return true;
}

} // namespace cutout
