#pragma once

#include <gfx/Rect.h>

#include <vector>

namespace ui {

// A set of whole pixels inside a frame, kept as rectangles that do not overlap.
class DirtyRegion {
public:
    explicit DirtyRegion(const gfx::Rect& frame) : m_frame(frame) {}

    // Adds the pixels `rect` touches (made integral and clipped to the frame).
    void add(const gfx::Rect& rect);
    bool isEmpty() const { return m_rects.empty(); }
    const std::vector<gfx::Rect>& rects() const { return m_rects; }
    // Pixels covered, and covered once `rect` is added.
    double area() const;
    double areaWith(const gfx::Rect& rect) const;
    gfx::Rect bounds() const;

private:
    gfx::Rect m_frame;
    std::vector<gfx::Rect> m_rects;
};

} // namespace ui
