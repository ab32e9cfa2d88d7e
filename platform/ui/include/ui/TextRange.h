#pragma once

#include <cstddef>

namespace ui {

// A range of text in a text input, in bytes of its UTF-8 text (the same
// offsets as gfx::AttributedString). An empty range is an insertion point.
struct TextRange {
    std::size_t location{0};
    std::size_t length{0};

    std::size_t end() const { return location + length; }
    bool empty() const { return length == 0; }
    bool operator==(const TextRange&) const = default;
};

} // namespace ui
