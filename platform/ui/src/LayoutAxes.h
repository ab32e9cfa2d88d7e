/*
 * Translates between main/cross values and x/y, width/height values through a single flag that
 * swaps the two axes.
 */
#pragma once

#include <gfx/EdgeInsets.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

namespace ui {

// Lets one layout routine serve both scrolling directions: "main" runs along the list's scrolling
// direction, "cross" across it.
struct LayoutAxes {
    bool vertical;

    gfx::Rect rect(double main, double cross, double mainSize, double crossSize) const {
        // For a vertical list, rect(100, 8, 44, 300) is x 8, y 100, width 300, height 44; a
        // horizontal one gives x 100, y 8, width 44, height 300.
        return vertical ? gfx::Rect{cross, main, crossSize, mainSize}
                        : gfx::Rect{main, cross, mainSize, crossSize};
    }
    gfx::Size size(double main, double cross) const {
        return vertical ? gfx::Size{cross, main} : gfx::Size{main, cross};
    }
    double main(gfx::Size s) const { return vertical ? s.height : s.width; }
    double cross(gfx::Size s) const { return vertical ? s.width : s.height; }
    // Start is fixed to top or left and end to bottom or right, so nothing here mirrors for
    // right-to-left text.
    double mainStart(const gfx::EdgeInsets& i) const { return vertical ? i.top : i.left; }
    double mainEnd(const gfx::EdgeInsets& i) const { return vertical ? i.bottom : i.right; }
    double crossStart(const gfx::EdgeInsets& i) const { return vertical ? i.left : i.top; }
    double crossEnd(const gfx::EdgeInsets& i) const { return vertical ? i.right : i.bottom; }
    double mainMin(const gfx::Rect& r) const { return vertical ? r.minY() : r.minX(); }
    double mainMax(const gfx::Rect& r) const { return vertical ? r.maxY() : r.maxX(); }
};

} // namespace ui
